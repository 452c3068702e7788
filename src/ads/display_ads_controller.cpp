/*
 * Requests, shows and renews the display ads, from start-up to the application's pause events.
 * on_start configures and initializes the SDK, whose completion is queued to the main thread,
 * where InitComplete asks for the first ads. SDK callbacks may run on the SDK's thread: each is
 * wrapped by gated, and then either changes shared slots and flags directly or queues a step for
 * the next frame. Closed interstitial and rewarded ads and dismissed app-open ads are requested
 * again at once, while the rewarded interstitial waits for the next request to show it.
 */
#include "ads/display_ads_controller.h"

#include <charconv>

#include "ads/ad_manager.h"
#include "ads/ads_service.h"

namespace ads {

namespace {

using adsdk::ScreenOrientation;

// A double in its shortest decimal form: 1 -> "1", 2.5 -> "2.5".
std::string decimal(double value) {
  // The shortest form of a double takes at most 24 characters, so 64 are enough. to_chars writes
  // no terminator, hence the string built from a range.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

// Clears `slot` if it still holds the ad that `weak` names.
template <class Ad>
void clear_if_holding(adsdk::SharedSlot<Ad>& slot, const std::weak_ptr<Ad>& weak) {
  // The exchange compares and clears in one step, so an ad stored by the other thread in the
  // meantime is not lost. An expired pointer leaves nothing to compare with.
  std::shared_ptr<Ad> expected = weak.lock();
  if (expected) slot.compare_exchange_strong(expected, nullptr);
}

// OnApplicationPause reads and clears this flag, so that coming back from one of the game's own
// ads does not bring up an app-open ad.
void mark_own_ad_shown() {
  if (AdManager* facade = AdManager::Instance.get()) facade->isAdShow = true;
}

}  // namespace

// Hands a step to the main thread's next frame; it does nothing if this
// controller is gone by then.
template <class F>
void DisplayAdsController::queue(F step) {
  // The step gets its own gate in addition to the one around the SDK callback, because the
  // controller can go away between the callback and the frame that runs the step.
  sdk().main_thread_executor().execute_in_update(gated(std::move(step)));
}

void DisplayAdsController::describe(engine::TypeBuilder<DisplayAdsController>& t) {
  t.instance(&DisplayAdsController::instance)
      .property("appOpenAd", &DisplayAdsController::holds_app_open_ad)
      .property("rewardedInterstitialAd", &DisplayAdsController::holds_rewarded_interstitial_ad)
      .static_field("isShowingAppOpenAd", &DisplayAdsController::isShowingAppOpenAd)
      .field("debug", &DisplayAdsController::debug)
      .field("test", &DisplayAdsController::test)
      .field("bannerId", &DisplayAdsController::bannerId)
      .field("interstitialId", &DisplayAdsController::interstitialId)
      .field("rewardedId", &DisplayAdsController::rewardedId)
      .field("rewardedInterstitialId", &DisplayAdsController::rewardedInterstitialId)
      .field("appOpenId", &DisplayAdsController::appOpenId)
      .field("useAppOpenAd", &DisplayAdsController::useAppOpenAd)
      .field("firstTime", &DisplayAdsController::firstTime)
      .field("earnReward", &DisplayAdsController::earnReward)
      .field("interstitialReward", &DisplayAdsController::interstitialReward)
      .field("loadingAppOpenAd", &DisplayAdsController::loadingAppOpenAd)
      .field("testDeviceIds", &DisplayAdsController::testDeviceIds)
      .field("adRequestKeyword", &DisplayAdsController::adRequestKeyword)
      .method("DestroyBannerAd", &DisplayAdsController::DestroyBannerAd)
      .method("RequestAndLoadInterstitialAd", &DisplayAdsController::RequestAndLoadInterstitialAd)
      .method("ShowInterstitialAd", &DisplayAdsController::ShowInterstitialAd)
      .method("DestroyInterstitialAd", &DisplayAdsController::DestroyInterstitialAd)
      .method("RequestAndLoadRewardedAd", &DisplayAdsController::RequestAndLoadRewardedAd)
      .method("ShowRewardedAd", &DisplayAdsController::ShowRewardedAd)
      .method("RequestAndLoadRewardedInterstitialAd", &DisplayAdsController::RequestAndLoadRewardedInterstitialAd)
      .method("ShowRewardedInterstitialAd", &DisplayAdsController::ShowRewardedInterstitialAd)
      .method("ShowAppOpenAd", &DisplayAdsController::ShowAppOpenAd)
      .method("OpenAdInspector", &DisplayAdsController::OpenAdInspector);
}

// Closed here as well as in on_destroy, which covers a controller that is deleted without that
// call.
DisplayAdsController::~DisplayAdsController() { gate_.close(); }

// ---- life cycle -------------------------------------------------------------

void DisplayAdsController::on_create() {
  // The first controller serves for the whole run; a later one leaves it be.
  if (!instance.get()) instance = this;
  // install_ads has to run before this: once the world has a service, a later install_ads keeps it
  // and drops the new settings.
  service_ = &world().service<AdsService>();
  sdk_ = &service_->display();
}

void DisplayAdsController::on_start() {
  // A second ad object's controller goes with its object and starts nothing.
  if (instance.get() != this) return;
  sdk().set_ios_app_pause_on_background(true);
  // The ids are swapped before initialize because InitComplete reads them to decide what to load.
  // An empty test id therefore also switches off the first load of its format.
  if (test) {
    bannerId = testAdUnitIds.banner;
    interstitialId = testAdUnitIds.interstitial;
    rewardedId = testAdUnitIds.rewarded;
    rewardedInterstitialId = testAdUnitIds.rewardedInterstitial;
    appOpenId = testAdUnitIds.appOpen;
  }
  adsdk::RequestConfiguration configuration;
  configuration.child_directed_treatment = adsdk::ChildDirectedTreatment::Unspecified;
  configuration.test_device_ids = testDeviceIds;
  // Set before initialize, so that the test devices are in place before the first ad request.
  sdk().set_request_configuration(std::move(configuration));
  sdk().initialize(gated([this](const adsdk::InitializationStatus& status) { HandleInitCompleteAction(status); }));
}

void DisplayAdsController::on_destroy() { gate_.close(); }

// Runs on the SDK's thread: only hands the step to the main thread.
void DisplayAdsController::HandleInitCompleteAction(const adsdk::InitializationStatus&) {
  queue([this] { InitComplete(); });
}

void DisplayAdsController::InitComplete() {
  say_if_debug("Initialization complete");
  // An empty id means that the format is not loaded at start-up. The app-open ad goes by its
  // switch instead of its id, and a banner waits for RequestBannerAd.
  if (!interstitialId.empty()) RequestAndLoadInterstitialAd();
  if (!rewardedId.empty()) RequestAndLoadRewardedAd();
  if (!rewardedInterstitialId.empty()) RequestAndLoadRewardedInterstitialAd();
  if (useAppOpenAd) RequestAndLoadAppOpenAd(ScreenOrientation::LandscapeLeft);
}

adsdk::AdRequest DisplayAdsController::CreateAdRequest() const {
  adsdk::AdRequest request;
  request.add_keyword(adRequestKeyword);
  return request;
}

// ---- banner -----------------------------------------------------------------

void DisplayAdsController::RequestBannerAd(adsdk::AdSize adSize, adsdk::AdPosition adPosition) {
  say_if_debug("Requesting Banner Ad.");
  // The controller keeps one banner at a time, so the old view is destroyed before its pointer is
  // overwritten.
  if (bannerView) bannerView->destroy();
  bannerView = sdk().create_banner_view(bannerId, adSize, adPosition);
  // Handlers are connected before load, because the answer can come from another thread as soon as
  // loading starts.
  bannerView->loaded.connect(gated([this] { OnBannerLoaded(); }));
  bannerView->failed_to_load.connect(gated([this](const adsdk::AdError& e) { OnBannerFailedToLoad(e); }));
  bannerView->opening.connect(gated([this] { OnBannerOpening(); }));
  bannerView->closed.connect(gated([this] { OnBannerClose(); }));
  bannerView->load(CreateAdRequest());
}

void DisplayAdsController::DestroyBannerAd() {
  if (!bannerView) return;
  bannerView->destroy();
  // Forgetting the view makes a second call do nothing.
  bannerView.reset();
}

// ---- interstitial -----------------------------------------------------------

void DisplayAdsController::RequestAndLoadInterstitialAd() {
  say_if_debug("Requesting Interstitial Ad.");
  if (auto previous = interstitialAd.load()) previous->destroy();
  auto ad = sdk().create_interstitial(interstitialId);
  // The slot holds the ad while it is still loading, so users of the slot must test is_loaded()
  // and not just the pointer.
  interstitialAd.store(ad);
  ad->loaded.connect(gated([this] { OnInterstitialsLoaded(); }));
  ad->failed_to_load.connect(gated([this](const adsdk::AdError& e) { OnInterstitialFailedToLoad(e); }));
  ad->opening.connect(gated([this] { OnInterstitialOpening(); }));
  ad->closed.connect(gated([this] { OnInterstitialClose(); }));
  ad->load(CreateAdRequest());
}

void DisplayAdsController::ShowInterstitialAd() {
  // The local shared pointer keeps this ad alive between the test and show(), even if a close
  // event on the SDK's thread replaces the slot meanwhile.
  auto ad = interstitialAd.load();
  if (ad && ad->is_loaded()) {
    ad->show();
    mark_own_ad_shown();
    return;
  }
  say_if_debug("Interstitial ad is not ready yet");
  // Asking too early shows nothing now; it starts a fresh load, which replaces the ad in the slot.
  RequestAndLoadInterstitialAd();
}

bool DisplayAdsController::IsLoadedInterstitialAd() const {
  auto ad = interstitialAd.load();
  return ad && ad->is_loaded();
}

void DisplayAdsController::DestroyInterstitialAd() {
  // Taking the ad out with an exchange means that two callers cannot both get the same ad to
  // destroy.
  if (auto ad = interstitialAd.exchange(nullptr)) ad->destroy();
}

// ---- rewarded ---------------------------------------------------------------

void DisplayAdsController::RequestAndLoadRewardedAd() {
  say_if_debug("Requesting Rewarded Ad.");
  auto ad = sdk().create_rewarded_ad(rewardedId);
  // As with the interstitial, the ad is stored before it has loaded, so a non-null slot does not
  // yet mean ready.
  rewardedAd.store(ad);
  ad->loaded.connect(gated([this] { OnRewardedAdLoaded(); }));
  ad->failed_to_load.connect(gated([this](const adsdk::AdError& e) { OnRewardedAdFailedToLoad(e); }));
  ad->opening.connect(gated([this] { OnRewardedAdOpening(); }));
  ad->failed_to_show.connect(gated([this](const adsdk::AdError& e) { OnRewardedAdFailedToShow(e); }));
  ad->closed.connect(gated([this] { OnRewardedAdClose(); }));
  ad->earned_reward.connect(gated([this](const adsdk::Reward& r) { OnRewardedAdEarnedReward(r); }));
  ad->load(CreateAdRequest());
}

void DisplayAdsController::ShowRewardedAd() {
  auto ad = rewardedAd.load();
  if (ad && ad->is_loaded()) {
    ad->show();
    mark_own_ad_shown();
    return;
  }
  say_if_debug("Rewarded ad is not ready yet.");
  RequestAndLoadRewardedAd();
}

bool DisplayAdsController::IsLoadedRewardedAd() const {
  auto ad = rewardedAd.load();
  return ad && ad->is_loaded();
}

// ---- event handlers (on the SDK's thread; they ignore the event's arguments) --

void DisplayAdsController::OnBannerLoaded() { say_if_debug("OnBannerLoaded: Banner Loaded."); }
void DisplayAdsController::OnBannerFailedToLoad(const adsdk::AdError&) {
  say_if_debug("OnBannerFailedToLoad: Banner Failed to Load.");
}
void DisplayAdsController::OnBannerOpening() { say_if_debug("OnBannerOpening: Banner Opening."); }
void DisplayAdsController::OnBannerClose() { say_if_debug("OnBannerClose: Banner Close."); }

void DisplayAdsController::OnInterstitialsLoaded() { say_if_debug("OnInterstitialLoaded: Interstitial Ad Loaded."); }
void DisplayAdsController::OnInterstitialFailedToLoad(const adsdk::AdError&) {
  say_if_debug("OnInterstitialFailedToLoad: Interstitial Ad Failed to Load.");
}
void DisplayAdsController::OnInterstitialOpening() { say_if_debug("OnInterstitialOpening: Interstitial Ad Opening."); }
void DisplayAdsController::OnInterstitialClose() {
  say_if_debug("OnInterstitialClose: Interstitial Ad Close.");
  // The next ad is requested straight from the event, without waiting for a frame, so that it has
  // the longest time to load before the next show.
  RequestAndLoadInterstitialAd();
}

void DisplayAdsController::OnRewardedAdLoaded() { say_if_debug("OnRewardedAdLoaded: Rewarded Ad Loaded."); }
void DisplayAdsController::OnRewardedAdFailedToLoad(const adsdk::AdError&) {
  say_if_debug("OnRewardedAdFailedToLoad: Rewarded Ad Failed to Load.");
}
void DisplayAdsController::OnRewardedAdOpening() { say_if_debug("OnRewardedAdOpening: Rewarded Ad Opening."); }
void DisplayAdsController::OnRewardedAdFailedToShow(const adsdk::AdError&) {
  say_if_debug("OnRewardedAdFailedToShow: Rewarded Ad Failed to Show.");
}
void DisplayAdsController::OnRewardedAdClose() {
  say_if_debug("OnRewardedAdClose: Rewarded Ad Close.");
  // earnReward is true from the earned event until the ad closes, so each ad starts with no reward
  // carried over from the one before.
  earnReward = false;
  RequestAndLoadRewardedAd();
}
void DisplayAdsController::OnRewardedAdEarnedReward(const adsdk::Reward&) {
  say_if_debug("OnRewardedAdEarnedReward: Rewarded Ad Reward Earned.");
  earnReward = true;
}

// ---- rewarded interstitial --------------------------------------------------

void DisplayAdsController::RequestAndLoadRewardedInterstitialAd() {
  say_if_debug("Requesting Rewarded Interstitial Ad.");
  // The error decides the outcome: the ad is used only when there is none.
  auto on_result = [this](std::shared_ptr<adsdk::RewardedInterstitialAd> ad, std::optional<adsdk::AdError> error) {
    if (error) {
      // The error belongs to this call, so its text is copied out for the step that logs it a
      // frame later.
      std::string report = error->to_string();
      queue([this, report] { say_if_debug("RewardedInterstitialAd load failed, error: " + report); });
      return;
    }
    rewardedInterstitialAd.store(ad);
    queue([this] { say_if_debug("RewardedInterstitialAd loaded"); });
    // The handlers live on the ad, so they name it weakly.
    std::weak_ptr<adsdk::RewardedInterstitialAd> weak = ad;
    ad->presented.connect(gated([this] { queue([this] { say_if_debug("Rewarded Interstitial presented."); }); }));
    ad->dismissed.connect(gated([this, weak] {
      queue([this] { RewardedInterstitialDismissed(); });
      // The slot is cleared now and not in the queued step, so a show requested before the next
      // frame loads a new ad instead of reusing the finished one.
      clear_if_holding(rewardedInterstitialAd, weak);
    }));
    ad->failed_to_present.connect(gated([this, weak](const adsdk::AdError&) {
      queue([this] { say_if_debug("Rewarded Interstitial failed to present."); });
      clear_if_holding(rewardedInterstitialAd, weak);
    }));
  };
  sdk().load_rewarded_interstitial(rewardedInterstitialId, CreateAdRequest(), gated(std::move(on_result)));
}

void DisplayAdsController::RewardedInterstitialDismissed() {
  // The reward step and this one pass through the same queue, so a reward reported before the
  // dismissal has already set interstitialReward. The flag is then reset: one rewarded ad followed
  // by a skipped one logs "Player Rewarded" and then "Ad Skipped".
  say_if_debug(interstitialReward ? "Rewarded Interstitial : Player Rewarded." : "Rewarded Interstitial : Ad Skipped.");
  interstitialReward = false;
  say_if_debug("Rewarded Interstitial dismissed.");
}

void DisplayAdsController::ShowRewardedInterstitialAd() {
  if (auto ad = rewardedInterstitialAd.load()) {
    ad->show(gated([this](const adsdk::Reward& reward) {
      // Only the amount is copied, since the reward is a reference that need not outlast the
      // callback.
      double amount = reward.amount;
      queue([this, amount] {
        interstitialReward = true;
        say_if_debug("User Rewarded: " + decimal(amount));
      });
    }));
    return;
  }
  RequestAndLoadRewardedInterstitialAd();
  say_if_debug("Rewarded ad is not ready yet.");
}

// This slot is filled only by a successful load, so unlike the interstitial and rewarded checks,
// non-null is enough.
bool DisplayAdsController::IsLoadedRewardInterstitial() const { return rewardedInterstitialAd.load() != nullptr; }

// ---- app-open ---------------------------------------------------------------

void DisplayAdsController::RequestAndLoadAppOpenAd(adsdk::ScreenOrientation screenOrientation) {
  say_if_debug("Requesting App Open Ad.");
  // Set before the request goes out, so that a resume during loading waits instead of starting a
  // second load. Success and failure both clear it.
  loadingAppOpenAd = true;
  auto on_result = [this](std::shared_ptr<adsdk::AppOpenAd> ad, std::optional<adsdk::AdError> error) {
    if (error) {
      loadingAppOpenAd = false;
      std::string report = error->to_string();
      queue([this, report] { say_if_debug("AppOpenAd load failed, error: " + report); });
      return;
    }
    queue([this] { say_if_debug("AppOpenAd loaded. Please background the app and return."); });
    loadingAppOpenAd = false;
    appOpenAd.store(ad);
  };
  sdk().load_app_open(appOpenId, screenOrientation, CreateAdRequest(), gated(std::move(on_result)));
}

void DisplayAdsController::ShowAppOpenAd() {
  // The flag rises with the presented event, not with show(), so a second call can still get past
  // this line before the ad comes up; the handler check below deals with that.
  if (isShowingAppOpenAd) return;
  auto ad = appOpenAd.load();
  if (!ad) return;
  // Remembers which ad already has its handlers, since connecting them again would run each one
  // twice. `ad` is not null here, so an expired pointer cannot match it.
  if (app_open_with_handlers_.lock() == ad) {
    ad->show();  // asked again before it came up: the network ignores it while up
    return;
  }
  app_open_with_handlers_ = ad;
  // The handlers are stored on the ad; a shared pointer captured in them would make the ad keep
  // itself alive.
  std::weak_ptr<adsdk::AppOpenAd> weak = ad;
  ad->dismissed.connect(gated([this, weak] {
    isShowingAppOpenAd = false;
    // The replacement is requested before the old ad is destroyed, so it may already sit in the
    // slot when the step below runs.
    RequestAndLoadAppOpenAd(ScreenOrientation::LandscapeLeft);
    // A shared pointer is right for the step: it must keep the ad alive until the next frame
    // destroys it, and it goes away with the step.
    std::shared_ptr<adsdk::AppOpenAd> dismissed = weak.lock();
    queue([this, dismissed] {
      say("AppOpenAd dismissed.");
      if (!dismissed) return;
      dismissed->destroy();
      // A new ad that has arrived meanwhile stays.
      std::shared_ptr<adsdk::AppOpenAd> expected = dismissed;
      appOpenAd.compare_exchange_strong(expected, nullptr);
    });
  }));
  ad->failed_to_present.connect(gated([this](const adsdk::AdError& error) {
    isShowingAppOpenAd = false;
    std::string message = error.message;
    queue([this, message] {
      say_if_debug("AppOpenAd present failed, error: " + message);
      // No new load starts here. The slot is left empty, and the next resume that finds no ad and
      // none loading requests one.
      if (auto held = appOpenAd.exchange(nullptr)) held->destroy();
    });
  }));
  ad->presented.connect(gated([this] {
    isShowingAppOpenAd = true;
    queue([this] { say("AppOpenAd presented."); });
  }));
  ad->impression_recorded.connect(gated([this] { queue([this] { say("AppOpenAd recorded an impression."); }); }));
  ad->paid.connect(gated([this](const adsdk::AdValue& value) {
    // Copied out of the event, because the step runs after the callback has returned.
    std::string currency = value.currency_code;
    std::int64_t amount = value.value;
    queue([this, currency, amount] {
      // The closing parenthesis is missing in the message as the network's format has it.
      say_if_debug("AppOpenAd received a paid event. (currency: " + currency + ", value: " + std::to_string(amount));
    });
  }));
  // Shown only after the handlers are connected, so that the presented event is not missed.
  ad->show();
}

void DisplayAdsController::OnApplicationPause(bool paused) {
  if (instance.get() != this) return;
  if (!useAppOpenAd) return;
  // firstTime is false until one event has been swallowed, whether that event is a pause or a
  // resume; from then on events are acted on.
  if (!firstTime) {
    firstTime = true;
    return;
  }
  AdManager* facade = AdManager::Instance.get();
  // Example: ShowInterstitialAd sets isAdShow; the pause that follows is only logged, and the
  // resume clears the flag and returns here without an app-open ad. The flag covers one resume, so
  // the next one is treated as a real return to the application.
  if (!paused && facade && facade->isAdShow) {
    // Back from the game's own full-screen ad.
    facade->isAdShow = false;
    return;
  }
  say("App Paused ...");
  if (paused) return;
  // On a resume there are three cases: a held ad is shown, with no ad and no load running one is
  // requested, and during a load the resume just waits. An ad that arrives later is not shown
  // until another resume.
  if (appOpenAd.load()) {
    ShowAppOpenAd();
  } else if (!loadingAppOpenAd) {
    RequestAndLoadAppOpenAd(ScreenOrientation::LandscapeLeft);
  } else {
    say_if_debug("AppOpenAd : Wait Loading ....");
  }
}

// ---- ad inspector -----------------------------------------------------------

void DisplayAdsController::OpenAdInspector() {
  say_if_debug("Open Ad Inspector.");
  sdk().open_ad_inspector(gated([this](std::optional<adsdk::AdError> error) {
    // An empty error means that the inspector was closed normally.
    if (error) {
      std::string message = error->message;
      queue([this, message] { say_if_debug("Ad Inspector failed to open, error: " + message); });
    } else {
      queue([this] { say_if_debug("Ad Inspector closed."); });
    }
  }));
}

// ---- threads ----------------------------------------------------------------

void DisplayAdsController::say(const std::string& text) { service_->log_from_any_thread(text); }

// May be called on either thread, since say passes the text to log_from_any_thread. Callers build
// the text even when debug is off.
void DisplayAdsController::say_if_debug(const std::string& text) {
  if (debug) say(text);
}

}  // namespace ads
