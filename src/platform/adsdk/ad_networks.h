#pragma once
// Both simulated networks, the full-screen slot they share, and the "adnet"
// console command that changes how they behave at run time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/adsdk/ad_screen.h"
#include "platform/adsdk/display_ads.h"
#include "platform/adsdk/network_config.h"
#include "platform/adsdk/video_ads.h"

namespace adsdk {

struct AdNetworksOptions {
  Delivery delivery = Delivery::Stepped;
  std::function<double()> clock;  // the engine's unscaled clock
  std::uint64_t seed = 1;
  bool auto_close = true;
  std::function<void(const std::string&)> log;
};

struct CommandResult {
  bool ok = true;
  std::string text;
};

class AdNetworks {
 public:
  AdNetworks(DisplayNetworkConfig display, VideoNetworkConfig video, AdNetworksOptions options);

  DisplayAds& display() { return *display_; }
  VideoAds& video() { return *video_; }
  AdScreen& screen() { return *screen_; }
  const std::shared_ptr<AdScreen>& shared_screen() const { return screen_; }

  // Main thread, once a frame, in this order: display events due now, the
  // display executor's queued actions, video callbacks due now, then the
  // pause and resume events of ads that came up or went.
  void pump();

  // The words after "adnet"; see help_text().
  CommandResult command(const std::vector<std::string>& args);
  static std::string help_text();
  std::string status() const;

 private:
  AdNetworksOptions options_;
  std::shared_ptr<AdScreen> screen_;
  std::unique_ptr<DisplayAds> display_;
  std::unique_ptr<VideoAds> video_;
};

}  // namespace adsdk
