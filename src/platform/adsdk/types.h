#pragma once
// Value types of the display-ads network: requests, sizes, errors, rewards.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace adsdk {

// An error as the display network reports it.
struct AdError {
  int code = 0;
  std::string domain;
  std::string message;

  // The whole report on one line, the way the network prints it.
  std::string to_string() const;
};

// What one ad load asks for. Only keywords are supported.
struct AdRequest {
  std::vector<std::string> keywords;

  AdRequest& add_keyword(std::string keyword);
};

struct AdSize {
  int width = 0;
  int height = 0;

  // The network's standard phone banner.
  static constexpr AdSize banner() { return {320, 50}; }
  friend bool operator==(const AdSize&, const AdSize&) = default;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

enum class ScreenOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

enum class ChildDirectedTreatment { Unspecified, True, False };

// Installed once, globally, before ads are requested.
struct RequestConfiguration {
  ChildDirectedTreatment child_directed_treatment = ChildDirectedTreatment::Unspecified;
  std::vector<std::string> test_device_ids;
};

// Handed to the initialisation callback: each mediation adapter and whether it is ready.
struct InitializationStatus {
  std::vector<std::pair<std::string, bool>> adapters;
};

struct Reward {
  std::string type;
  double amount = 0.0;
};

// Revenue of one impression, in micros of the currency.
struct AdValue {
  enum class Precision { Unknown, Estimated, PublisherProvided, Precise };
  Precision precision = Precision::Unknown;
  std::string currency_code;
  std::int64_t value = 0;
};

// Seconds of real time since the call: the clock of a network run without
// the engine's (real-time delivery, tests).
std::function<double()> seconds_since_now();

const char* to_string(AdPosition position);
const char* to_string(ScreenOrientation orientation);

}  // namespace adsdk
