/*
 * Takes two placements, a video and a rewarded video, round one cycle: load, mark as loaded, show,
 * clear the mark, load again. on_create must set the SDK pointer before on_start initializes the
 * network, and the start-up loads wait until initialization completes. From then on the SDK
 * answers through the listener, whose callbacks set and clear the loaded flags that the show
 * methods read. Show requests can also raise the display controller's app-open flag, which a timed
 * routine lowers.
 */
#include "ads/video_ads_controller.h"

#include "ads/ad_manager.h"
#include "ads/ads_service.h"
#include "ads/display_ads_controller.h"

namespace ads {

// One object takes all three listener roles and forwards to its owner, so the SDK is handed this
// object and not the engine component.
class VideoAdsController::Listener final : public adsdk::VideoInitializationListener,
                                           public adsdk::VideoLoadListener,
                                           public adsdk::VideoShowListener {
 public:
  explicit Listener(VideoAdsController& owner) : owner_(owner) {}

  void on_initialization_complete() override { owner_.OnInitializationComplete(); }
  void on_initialization_failed(adsdk::VideoInitError error, const std::string& message) override {
    owner_.OnInitializationFailed(error, message);
  }
  void on_load_complete(const std::string& placement_id) override { owner_.OnAdLoaded(placement_id); }
  void on_load_failed(const std::string& placement_id, adsdk::VideoLoadError error,
                      const std::string& message) override {
    owner_.OnAdFailedToLoad(placement_id, error, message);
  }
  void on_show_failure(const std::string& placement_id, adsdk::VideoShowError error,
                       const std::string& message) override {
    owner_.OnShowFailure(placement_id, error, message);
  }
  void on_show_start(const std::string& placement_id) override { owner_.OnShowStart(placement_id); }
  void on_show_click(const std::string& placement_id) override { owner_.OnShowClick(placement_id); }
  void on_show_complete(const std::string& placement_id, adsdk::VideoCompletionState state) override {
    owner_.OnShowComplete(placement_id, state);
  }

 private:
  VideoAdsController& owner_;
};

VideoAdsController::VideoAdsController() : listener_(std::make_shared<Listener>(*this)) {}

// Copies the settings only: the loaded flags start false, and sdk_ stays null until on_create. The
// listener is made anew because it refers to its owner; a shared one would report to the
// controller copied from.
VideoAdsController::VideoAdsController(const VideoAdsController& other)
    : Component(other),
      debug(other.debug),
      testMode(other.testMode),
      appId(other.appId),
      videoAdId(other.videoAdId),
      rewardedVideoAdId(other.rewardedVideoAdId),
      listener_(std::make_shared<Listener>(*this)) {}

VideoAdsController::~VideoAdsController() = default;

void VideoAdsController::describe(engine::TypeBuilder<VideoAdsController>& t) {
  // The name given to routine() is the string that start_routine uses below, so both must change
  // together.
  t.instance(&VideoAdsController::instance)
      .field("debug", &VideoAdsController::debug)
      .field("testMode", &VideoAdsController::testMode)
      .field("appId", &VideoAdsController::appId)
      .field("videoAdId", &VideoAdsController::videoAdId)
      .field("rewardedVideoAdId", &VideoAdsController::rewardedVideoAdId)
      .field("_isLoadedVideoAd", &VideoAdsController::_isLoadedVideoAd)
      .field("_isLoadedRewardedVideoAd", &VideoAdsController::_isLoadedRewardedVideoAd)
      .method("ShowVideoAd", &VideoAdsController::ShowVideoAd)
      .method("ShowRewardedVideoAd", &VideoAdsController::ShowRewardedVideoAd)
      .routine("CheckappOpenBool", &VideoAdsController::CheckappOpenBool);
}

// Has to run before on_start, which passes appId and testMode to the SDK; the placement ids are
// first read when initialization completes.
void VideoAdsController::configure(bool debug_on, bool test_mode, std::string app_id, std::string video_ad_id,
                                   std::string rewarded_video_ad_id) {
  debug = debug_on;
  testMode = test_mode;
  appId = std::move(app_id);
  videoAdId = std::move(video_ad_id);
  rewardedVideoAdId = std::move(rewarded_video_ad_id);
}

void VideoAdsController::on_create() {
  // The first controller becomes the shared instance; one created while it is set leaves it alone
  // but still gets its SDK pointer.
  if (!instance.get()) instance = this;
  sdk_ = &world().service<AdsService>().video();
}

void VideoAdsController::on_start() {
  // A second ad object's controller goes with its object and starts nothing.
  if (instance.get() != this) return;
  sdk().initialize(appId, testMode, listener_);
}

void VideoAdsController::say_if_debug(const std::string& text) {
  if (debug) log().info(text);
}

void VideoAdsController::LoadVideoAd() { sdk().load(videoAdId, listener_); }

void VideoAdsController::LoadRewardedVideoAd() { sdk().load(rewardedVideoAdId, listener_); }

// With nothing loaded this asks for a load and shows nothing, so the caller has to request the
// show again later.
void VideoAdsController::ShowVideoAd() {
  if (_isLoadedVideoAd) {
    sdk().show(videoAdId, listener_);
  } else {
    LoadVideoAd();
  }
  DisplayAdsController::isShowingAppOpenAd = true;
  start_routine("CheckappOpenBool");
}

void VideoAdsController::ShowRewardedVideoAd() {
  if (_isLoadedRewardedVideoAd) {
    sdk().show(rewardedVideoAdId, listener_);
    DisplayAdsController::isShowingAppOpenAd = true;
    start_routine("CheckappOpenBool");
    return;
  }
  // Nothing loaded: load, and ask for the show all the same; the network
  // answers through the show callbacks.
  LoadRewardedVideoAd();
  sdk().show(rewardedVideoAdId, listener_);
}

// The app-open guard window. Every run starts the next, so each show request
// that started one adds a chain clearing the guard every 2 seconds.
engine::Routine VideoAdsController::CheckappOpenBool() {
  // A request at 10 s has its guard cleared at about 12 s, or sooner when an earlier chain's turn
  // comes first.
  co_await engine::wait_seconds(2.0f);
  DisplayAdsController::isShowingAppOpenAd = false;
  start_routine("CheckappOpenBool");
}

// ---- listener callbacks (main thread) ---------------------------------------

void VideoAdsController::OnInitializationComplete() {
  say_if_debug("VideoAds: Initialization Successful.");
  if (!videoAdId.empty()) LoadVideoAd();
  if (!rewardedVideoAdId.empty()) LoadRewardedVideoAd();
}

void VideoAdsController::OnInitializationFailed(adsdk::VideoInitError, const std::string&) {
  say_if_debug("VideoAds: Initialization Failed.");
}

void VideoAdsController::OnAdLoaded(const std::string& placementId) {
  // An id other than videoAdId counts as the rewarded one, here and in the callbacks below; if
  // both settings held the same id, every result would go to the video branch.
  if (placementId == videoAdId) {
    _isLoadedVideoAd = true;
    say_if_debug("VideoAds: Video Ad Loaded.");
  } else {
    _isLoadedRewardedVideoAd = true;
    say_if_debug("VideoAds: RewardedVideo Ad Loaded.");
  }
}

// Only logs: the loaded flag stays as it was, and the next show request for an unloaded ad asks
// for it again.
void VideoAdsController::OnAdFailedToLoad(const std::string& placementId, adsdk::VideoLoadError error,
                                          const std::string& message) {
  std::string prefix = placementId == videoAdId ? "VideoAds: Video Ad Failed to Loaded, with error "
                                                : "VideoAds: RewardedVideo Ad Failed to Loaded, with error ";
  say_if_debug(prefix + std::string(adsdk::name(error)) + " and message " + message);
}

void VideoAdsController::OnShowFailure(const std::string& placementId, adsdk::VideoShowError error,
                                       const std::string& message) {
  std::string details = std::string(adsdk::name(error)) + " and message " + message;
  if (placementId == videoAdId) {
    say_if_debug("VideoAds: VideoAdShowFailure to Loaded, with error " + details);
    if (_isLoadedVideoAd) {
      _isLoadedVideoAd = false;
      LoadVideoAd();
    }
  } else {
    say_if_debug("VideoAds: RewardedVideoAdShowFailure Failed to Loaded, with error " + details);
    // A rewarded show requested with nothing loaded has already sent a load. If it fails before
    // that load finishes, the flag is still false and no second load is sent.
    if (_isLoadedRewardedVideoAd) {
      _isLoadedRewardedVideoAd = false;
      LoadRewardedVideoAd();
    }
  }
}

void VideoAdsController::OnShowStart(const std::string& placementId) {
  // The flag drops as soon as the ad starts, so a show request made during playback does not count
  // on the ad already in use.
  if (placementId == videoAdId) {
    _isLoadedVideoAd = false;
  } else {
    _isLoadedRewardedVideoAd = false;
  }
  if (AdManager* facade = AdManager::Instance.get()) facade->isAdShow = true;
}

void VideoAdsController::OnShowClick(const std::string&) {}

void VideoAdsController::OnShowComplete(const std::string& placementId, adsdk::VideoCompletionState state) {
  if (placementId == videoAdId) {
    say_if_debug("VideoAds: Video Ad ShowComplete.");
    LoadVideoAd();
    return;
  }
  say_if_debug("VideoAds: RewardedVideo Ad ShowComplete");
  // The state selects just the log line; the reload after the switch runs for all three.
  switch (state) {
    case adsdk::VideoCompletionState::Skipped:
      say_if_debug("VideoAds: RewardedVideo Skipped.");
      break;
    case adsdk::VideoCompletionState::Completed:
      say_if_debug("VideoAds: RewardedVideo Completed.");
      break;
    case adsdk::VideoCompletionState::Unknown:
      say_if_debug("VideoAds: RewardedVideo Completed with UnknownState.");
      break;
  }
  LoadRewardedVideoAd();
}

}  // namespace ads
