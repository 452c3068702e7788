#pragma once
// The display-ads network stand-in: banner, interstitial, rewarded, rewarded
// interstitial and app-open ads, the ad inspector and the main-thread executor.
//
// Like a real display SDK it runs a worker thread of its own and delivers the
// initialisation callback, load callbacks and every ad event there. It has two
// ways to decide when:
//   Delivery::Stepped  - the main thread's pump() releases, once a frame, the
//                        events due by the engine's unscaled clock and waits
//                        until the worker has delivered them. Runs with the
//                        same seed and inputs give the same events, in the same
//                        order, at the same frames.
//   Delivery::RealTime - the worker delivers on its own as the clock passes
//                        each event's time, concurrently with the main thread.
// Events scheduled while an event is delivered are released at the next pump
// at the earliest.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/adsdk/ad_screen.h"
#include "platform/adsdk/event.h"
#include "platform/adsdk/main_thread_executor.h"
#include "platform/adsdk/network_config.h"
#include "platform/adsdk/types.h"

namespace adsdk {

enum class Delivery { Stepped, RealTime };

struct DisplayAdsOptions {
  Delivery delivery = Delivery::Stepped;
  // Unscaled seconds. With RealTime the worker calls it too, so it must be
  // safe to call from any thread.
  std::function<double()> clock;
  std::uint64_t seed = 1;
  // Headless: a shown ad ends by itself after its time. In the window it
  // stays up until the player closes it.
  bool auto_close = true;
  // Where the network reports misuse, e.g. a callback that threw.
  std::function<void(const std::string&)> log;
};

enum class AdState { Idle, Loading, Loaded, Showing, Used, Destroyed };

namespace detail {
class DisplayCore;
}

// Base of every display ad object. Made by DisplayAds; shared with the caller.
class DisplayAd : public std::enable_shared_from_this<DisplayAd> {
 public:
  DisplayAd(std::shared_ptr<detail::DisplayCore> core, DisplayFormat format, std::string ad_unit_id);
  virtual ~DisplayAd();
  DisplayAd(const DisplayAd&) = delete;
  DisplayAd& operator=(const DisplayAd&) = delete;

  const std::string& ad_unit_id() const { return ad_unit_id_; }
  DisplayFormat format() const { return format_; }
  AdState state() const;
  // Drops the ad: pending events are not delivered, a shown ad leaves the screen.
  void destroy();

 protected:
  std::shared_ptr<detail::DisplayCore> core_;

 private:
  friend class detail::DisplayCore;
  // Raised by the network on its worker thread.
  virtual void raise_loaded() {}
  virtual void raise_failed_to_load(const AdError&) {}
  virtual void raise_opened() {}
  virtual void raise_failed_to_show(const AdError&) {}
  virtual void raise_closed() {}
  virtual void raise_reward(const Reward&) {}
  virtual void raise_impression() {}
  virtual void raise_paid(const AdValue&) {}

  DisplayFormat format_;
  std::string ad_unit_id_;
  // Guarded by the network's lock.
  AdState state_ = AdState::Idle;
  std::uint64_t screen_claim_ = 0;
  bool close_requested_ = false;
  std::function<void(const Reward&)> reward_callback_;
};

class BannerView : public DisplayAd {
 public:
  BannerView(std::shared_ptr<detail::DisplayCore> core, std::string ad_unit_id, AdSize size, AdPosition position);

  Event<> loaded;
  Event<AdError> failed_to_load;
  Event<> opening;  // the viewer tapped the banner and its landing page opened
  Event<> closed;   // the landing page closed

  void load(const AdRequest& request);
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }

 private:
  void raise_loaded() override { loaded.emit(); }
  void raise_failed_to_load(const AdError& error) override { failed_to_load.emit(error); }
  void raise_opened() override { opening.emit(); }
  void raise_closed() override { closed.emit(); }

  AdSize size_;
  AdPosition position_;
};

class InterstitialAd : public DisplayAd {
 public:
  InterstitialAd(std::shared_ptr<detail::DisplayCore> core, std::string ad_unit_id);

  Event<> loaded;
  Event<AdError> failed_to_load;
  Event<> opening;
  Event<AdError> failed_to_show;
  Event<> closed;

  void load(const AdRequest& request);
  bool is_loaded() const;
  void show();

 private:
  void raise_loaded() override { loaded.emit(); }
  void raise_failed_to_load(const AdError& error) override { failed_to_load.emit(error); }
  void raise_opened() override { opening.emit(); }
  void raise_failed_to_show(const AdError& error) override { failed_to_show.emit(error); }
  void raise_closed() override { closed.emit(); }
};

class RewardedAd : public DisplayAd {
 public:
  RewardedAd(std::shared_ptr<detail::DisplayCore> core, std::string ad_unit_id);

  Event<> loaded;
  Event<AdError> failed_to_load;
  Event<> opening;
  Event<AdError> failed_to_show;
  Event<> closed;
  Event<Reward> earned_reward;

  void load(const AdRequest& request);
  bool is_loaded() const;
  void show();

 private:
  void raise_loaded() override { loaded.emit(); }
  void raise_failed_to_load(const AdError& error) override { failed_to_load.emit(error); }
  void raise_opened() override { opening.emit(); }
  void raise_failed_to_show(const AdError& error) override { failed_to_show.emit(error); }
  void raise_closed() override { closed.emit(); }
  void raise_reward(const Reward& reward) override { earned_reward.emit(reward); }
};

// Delivered loaded, through the load callback.
class RewardedInterstitialAd : public DisplayAd {
 public:
  RewardedInterstitialAd(std::shared_ptr<detail::DisplayCore> core, std::string ad_unit_id);

  Event<> presented;
  Event<> dismissed;
  Event<AdError> failed_to_present;

  // `on_reward` runs on the worker thread when the viewer has earned the reward.
  void show(std::function<void(const Reward&)> on_reward);

 private:
  void raise_opened() override { presented.emit(); }
  void raise_failed_to_show(const AdError& error) override { failed_to_present.emit(error); }
  void raise_closed() override { dismissed.emit(); }
};

// Delivered loaded, through the load callback.
class AppOpenAd : public DisplayAd {
 public:
  AppOpenAd(std::shared_ptr<detail::DisplayCore> core, std::string ad_unit_id, ScreenOrientation orientation);

  Event<> dismissed;
  Event<AdError> failed_to_present;
  Event<> presented;
  Event<> impression_recorded;
  Event<AdValue> paid;

  void show();
  ScreenOrientation orientation() const { return orientation_; }

 private:
  void raise_opened() override { presented.emit(); }
  void raise_failed_to_show(const AdError& error) override { failed_to_present.emit(error); }
  void raise_closed() override { dismissed.emit(); }
  void raise_impression() override { impression_recorded.emit(); }
  void raise_paid(const AdValue& value) override { paid.emit(value); }

  ScreenOrientation orientation_;
};

// A banner as the front end draws it.
struct BannerState {
  std::string ad_unit_id;
  AdSize size;
  AdPosition position = AdPosition::Top;
};

template <class Ad>
using LoadCallback = std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)>;

class DisplayAds {
 public:
  DisplayAds(DisplayNetworkConfig config, DisplayAdsOptions options, std::shared_ptr<AdScreen> screen);
  ~DisplayAds();
  DisplayAds(const DisplayAds&) = delete;
  DisplayAds& operator=(const DisplayAds&) = delete;

  // Whether a shown full-screen ad pauses the application while it is up.
  void set_ios_app_pause_on_background(bool pause);
  void set_request_configuration(RequestConfiguration configuration);
  RequestConfiguration request_configuration() const;
  // The callback runs on the worker thread.
  void initialize(std::function<void(const InitializationStatus&)> on_complete);
  bool initialized() const;

  MainThreadExecutor& main_thread_executor() { return executor_; }

  std::shared_ptr<BannerView> create_banner_view(std::string ad_unit_id, AdSize size, AdPosition position);
  std::shared_ptr<InterstitialAd> create_interstitial(std::string ad_unit_id);
  std::shared_ptr<RewardedAd> create_rewarded_ad(std::string ad_unit_id);
  // The callback runs on the worker thread with the loaded ad or the error.
  void load_rewarded_interstitial(std::string ad_unit_id, const AdRequest& request,
                                  LoadCallback<RewardedInterstitialAd> on_result);
  void load_app_open(std::string ad_unit_id, ScreenOrientation orientation, const AdRequest& request,
                     LoadCallback<AppOpenAd> on_result);
  // The callback runs on the worker thread when the inspector closes, with
  // the error when it could not open.
  void open_ad_inspector(std::function<void(std::optional<AdError>)> on_closed);

  // Main thread, once a frame: releases the events due now (Stepped), then
  // runs the actions queued on the main-thread executor.
  void pump();

  // The network's behaviour; changes apply to requests made afterwards.
  DisplayNetworkConfig config() const;
  void set_config(const DisplayNetworkConfig& config);

  // Taps the visible banners: each opens its landing page for a while.
  bool click_banners();
  std::vector<BannerState> banners() const;
  // Loads and events waiting for their time.
  std::size_t pending_events() const;
  std::thread::id worker_thread_id() const;

 private:
  std::shared_ptr<detail::DisplayCore> core_;
  MainThreadExecutor executor_;
};

}  // namespace adsdk
