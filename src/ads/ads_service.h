#pragma once
// The ad networks as an engine subsystem: it owns both simulated SDKs, drains
// them once a frame on the main thread, and turns the pause and resume of a
// full-screen ad into the application's pause and resume events.

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ads/ads_settings.h"
#include "platform/adsdk/ad_networks.h"
#include "platform/engine/world.h"

namespace ads {

struct AdsServiceOptions {
  adsdk::Delivery delivery = adsdk::Delivery::Stepped;
  // Unscaled seconds. Empty: the world's unscaled time with Stepped delivery,
  // a steady clock with RealTime delivery (the SDK's thread reads it then).
  std::function<double()> clock;
};

class AdsService : public engine::Subsystem {
 public:
  // The networks with their default behaviour and no ids (made on first use).
  explicit AdsService(engine::World& world);
  AdsService(engine::World& world, AdsSettings settings, AdsServiceOptions options = {});

  adsdk::AdNetworks& networks() { return *networks_; }
  adsdk::DisplayAds& display() { return networks_->display(); }
  adsdk::VideoAds& video() { return networks_->video(); }
  const AdsSettings& settings() const { return settings_; }

  // Writes a log line from any thread: lines from the SDK's thread are handed
  // to the main thread through the display SDK's executor, in order.
  void log_from_any_thread(const std::string& text);
  bool on_main_thread() const;

  void on_frame(float dt) override;

 private:
  engine::World& world_;
  AdsSettings settings_;
  std::thread::id main_thread_;
  adsdk::MainThreadExecutor* executor_ = nullptr;  // the display SDK's, set once
  std::unique_ptr<adsdk::AdNetworks> networks_;    // last: goes first, stopping the SDK's thread
};

// Adds the ad networks to the world with these settings; call it before the
// ad object is built. A world that has them already keeps them (logged).
AdsService& install_ads(engine::World& world, AdsSettings settings, AdsServiceOptions options = {});

}  // namespace ads
