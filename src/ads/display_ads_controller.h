#pragma once
// The game's client of the display-ads network: start-up, banner,
// interstitial, rewarded, rewarded interstitial and app-open ads, the pause
// and resume handling that shows app-open ads, and the ad inspector.
//
// The SDK reports ad events and load results on its own thread. Every field
// written there is an atomic flag or a shared slot; what must happen on the
// main thread is queued on the SDK's main-thread executor.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_settings.h"
#include "ads/atomic_field.h"
#include "platform/adsdk/callback_gate.h"
#include "platform/adsdk/display_ads.h"
#include "platform/adsdk/shared_slot.h"
#include "platform/engine/engine.h"

namespace ads {

class AdsService;

class DisplayAdsController : public engine::Component {
 public:
  static inline engine::Ref<DisplayAdsController> instance;
  static inline engine::Ref<DisplayAdsController>& Instance = instance;

  // An app-open ad may not be shown now: one is on screen, or the video
  // controller has just been asked to show a video.
  static inline std::atomic<bool> isShowingAppOpenAd{false};

  // Editor settings.
  std::atomic<bool> debug{false};  // read by handlers on the SDK's thread
  bool test = false;
  std::string bannerId;
  std::string interstitialId;
  std::string rewardedId;
  std::string rewardedInterstitialId;
  std::string appOpenId;
  bool useAppOpenAd = false;

  // Settings that are not editor fields.
  AdUnitIds testAdUnitIds;
  std::vector<std::string> testDeviceIds;
  std::string adRequestKeyword;

  DisplayAdsController() = default;
  ~DisplayAdsController() override;

  static void describe(engine::TypeBuilder<DisplayAdsController>& t);

  void on_create() override;
  void on_start() override;
  void on_destroy() override;
  void on_application_pause(bool paused) override { OnApplicationPause(paused); }

  // Banner, interstitial and rewarded.
  void RequestBannerAd(adsdk::AdSize adSize, adsdk::AdPosition adPosition);
  void DestroyBannerAd();
  void RequestAndLoadInterstitialAd();
  void ShowInterstitialAd();
  bool IsLoadedInterstitialAd() const;
  void DestroyInterstitialAd();
  void RequestAndLoadRewardedAd();
  void ShowRewardedAd();
  bool IsLoadedRewardedAd() const;

  // Rewarded interstitial, app-open and the ad inspector.
  void RequestAndLoadRewardedInterstitialAd();
  void ShowRewardedInterstitialAd();
  bool IsLoadedRewardInterstitial() const;
  void RequestAndLoadAppOpenAd(adsdk::ScreenOrientation screenOrientation);
  void ShowAppOpenAd();
  void OpenAdInspector();
  // The app-open decision, on every pause (true) and resume (false).
  void OnApplicationPause(bool paused);

  // What the controller holds, for the console and tests.
  std::shared_ptr<adsdk::BannerView> banner() const { return bannerView; }
  std::shared_ptr<adsdk::InterstitialAd> interstitial() const { return interstitialAd.load(); }
  std::shared_ptr<adsdk::RewardedAd> rewarded() const { return rewardedAd.load(); }
  std::shared_ptr<adsdk::RewardedInterstitialAd> rewarded_interstitial() const { return rewardedInterstitialAd.load(); }
  std::shared_ptr<adsdk::AppOpenAd> app_open() const { return appOpenAd.load(); }

 private:
  adsdk::AdRequest CreateAdRequest() const;
  void HandleInitCompleteAction(const adsdk::InitializationStatus& initstatus);
  void InitComplete();

  void OnBannerLoaded();
  void OnBannerFailedToLoad(const adsdk::AdError& error);
  void OnBannerOpening();
  void OnBannerClose();
  void OnInterstitialsLoaded();
  void OnInterstitialFailedToLoad(const adsdk::AdError& error);
  void OnInterstitialOpening();
  void OnInterstitialClose();
  void OnRewardedAdLoaded();
  void OnRewardedAdFailedToLoad(const adsdk::AdError& error);
  void OnRewardedAdOpening();
  void OnRewardedAdFailedToShow(const adsdk::AdError& error);
  void OnRewardedAdClose();
  void OnRewardedAdEarnedReward(const adsdk::Reward& reward);

  void RewardedInterstitialDismissed();

  // Any thread. A log line, and a step for the main thread's next frame.
  void say(const std::string& text);
  void say_if_debug(const std::string& text);
  template <class F>
  void queue(F step);
  template <class F>
  auto gated(F callback) const {
    return gate_.wrap(std::move(callback));
  }
  adsdk::DisplayAds& sdk() const { return *sdk_; }

  // Read-only views of the held ads for the field table.
  bool holds_app_open_ad() const { return appOpenAd.load() != nullptr; }
  bool holds_rewarded_interstitial_ad() const { return rewardedInterstitialAd.load() != nullptr; }

  adsdk::SharedSlot<adsdk::AppOpenAd> appOpenAd;
  std::shared_ptr<adsdk::BannerView> bannerView;  // main thread only
  adsdk::SharedSlot<adsdk::InterstitialAd> interstitialAd;
  adsdk::SharedSlot<adsdk::RewardedAd> rewardedAd;
  adsdk::SharedSlot<adsdk::RewardedInterstitialAd> rewardedInterstitialAd;
  bool firstTime = false;               // main thread only
  std::atomic<bool> earnReward{false};  // written by the SDK's events
  bool interstitialReward = false;      // main thread only (queued steps)
  std::atomic<bool> loadingAppOpenAd{false};

  // The app-open ad that has the five handlers already (main thread): a
  // second show request before it is presented must not attach them again.
  std::weak_ptr<adsdk::AppOpenAd> app_open_with_handlers_;

  AdsService* service_ = nullptr;
  adsdk::DisplayAds* sdk_ = nullptr;
  adsdk::CallbackGate gate_;
};

}  // namespace ads
