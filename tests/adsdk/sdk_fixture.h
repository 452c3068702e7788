#pragma once
// A hand-driven clock and small listeners for the ad network tests.

#include <string>
#include <vector>

#include "platform/adsdk/ad_networks.h"

namespace adtest {

// Unscaled time that the test moves; the networks read it on the main thread.
struct ManualClock {
  double now = 0.0;
  std::function<double()> function() {
    return [this] { return now; };
  }
};

// Settings that serve every format quickly.
inline adsdk::DisplayNetworkConfig quick_display() {
  adsdk::DisplayNetworkConfig config;
  config.init_latency = 0.1;
  config.inspector_seconds = 1.0;
  for (auto& format : config.formats) {
    format.load_latency = 0.5;
    format.show_seconds = 2.0;
  }
  return config;
}

inline adsdk::VideoNetworkConfig quick_video() {
  adsdk::VideoNetworkConfig config;
  config.init_latency = 0.1;
  config.placements = {{"video-placement", adsdk::VideoFormat::Video},
                       {"rewarded-placement", adsdk::VideoFormat::RewardedVideo}};
  for (auto& format : config.formats) {
    format.load_latency = 0.5;
    format.show_seconds = 2.0;
  }
  return config;
}

// Moves the clock in frames of 1/60 s, pumping the networks each frame.
inline void advance(ManualClock& clock, adsdk::AdNetworks& networks, double seconds) {
  const double end = clock.now + seconds - 1e-9;
  while (clock.now < end) {
    clock.now += 1.0 / 60.0;
    networks.pump();
  }
}

// Records every video callback as one line.
class VideoJournal : public adsdk::VideoInitializationListener,
                     public adsdk::VideoLoadListener,
                     public adsdk::VideoShowListener {
 public:
  std::vector<std::string> lines;

  void on_initialization_complete() override { lines.push_back("init complete"); }
  void on_initialization_failed(adsdk::VideoInitError error, const std::string&) override {
    lines.push_back("init failed " + std::string(adsdk::name(error)));
  }
  void on_load_complete(const std::string& placement) override { lines.push_back("loaded " + placement); }
  void on_load_failed(const std::string& placement, adsdk::VideoLoadError error, const std::string&) override {
    lines.push_back("load failed " + placement + " " + std::string(adsdk::name(error)));
  }
  void on_show_failure(const std::string& placement, adsdk::VideoShowError error, const std::string&) override {
    lines.push_back("show failed " + placement + " " + std::string(adsdk::name(error)));
  }
  void on_show_start(const std::string& placement) override { lines.push_back("start " + placement); }
  void on_show_click(const std::string& placement) override { lines.push_back("click " + placement); }
  void on_show_complete(const std::string& placement, adsdk::VideoCompletionState state) override {
    lines.push_back("complete " + placement + " " + std::string(adsdk::name(state)));
  }
};

}  // namespace adtest
