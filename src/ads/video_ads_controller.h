#pragma once
// The game's client of the video-ads network: keeps an interstitial video
// and a rewarded video loaded, shows them for the facade, and guards the
// display controller's app-open ad around a video show. Every SDK callback
// arrives on the main thread.

#include <memory>
#include <string>

#include "ads/ads_settings.h"
#include "platform/adsdk/video_ads.h"
#include "platform/engine/engine.h"

namespace ads {

class VideoAdsController : public engine::Component {
 public:
  static inline engine::Ref<VideoAdsController> instance;
  static inline engine::Ref<VideoAdsController>& Instance = instance;

  VideoAdsController();
  // A copy (of a template object) answers the network as itself.
  VideoAdsController(const VideoAdsController& other);
  ~VideoAdsController() override;

  static void describe(engine::TypeBuilder<VideoAdsController>& t);

  void on_create() override;
  void on_start() override;

  void ShowVideoAd();
  bool IsLoadedVideoAd() const { return _isLoadedVideoAd; }
  void ShowRewardedVideoAd();
  bool IsLoadedRewardedVideo() const { return _isLoadedRewardedVideoAd; }

  // Listener callbacks.
  void OnInitializationComplete();
  void OnInitializationFailed(adsdk::VideoInitError error, const std::string& message);
  void OnAdLoaded(const std::string& placementId);
  void OnAdFailedToLoad(const std::string& placementId, adsdk::VideoLoadError error, const std::string& message);
  void OnShowFailure(const std::string& placementId, adsdk::VideoShowError error, const std::string& message);
  void OnShowStart(const std::string& placementId);
  void OnShowClick(const std::string& placementId);
  void OnShowComplete(const std::string& placementId, adsdk::VideoCompletionState state);

  // Editor settings; set by the ad object's builder from the settings file.
  void configure(bool debug_on, bool test_mode, std::string app_id, std::string video_ad_id,
                 std::string rewarded_video_ad_id);

 private:
  class Listener;

  void LoadVideoAd();
  void LoadRewardedVideoAd();
  engine::Routine CheckappOpenBool();
  void say_if_debug(const std::string& text);
  adsdk::VideoAds& sdk() const { return *sdk_; }

  bool debug = false;
  bool testMode = false;
  std::string appId;
  std::string videoAdId = kDefaultVideoAdId;
  std::string rewardedVideoAdId = kDefaultRewardedVideoAdId;
  bool _isLoadedVideoAd = false;
  bool _isLoadedRewardedVideoAd = false;

  adsdk::VideoAds* sdk_ = nullptr;
  // The controller is the SDK's listener; the network holds it weakly, so
  // nothing reaches a controller that is gone.
  std::shared_ptr<Listener> listener_;
};

}  // namespace ads
