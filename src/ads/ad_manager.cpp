/*
 * Routes each request for a full-screen ad to one of two controllers, and to the other when the
 * first is missing or has nothing loaded. Both controllers are looked up again on every call
 * through their shared references, so no pointer to them is kept here. Only the preferred one is
 * asked whether an ad is loaded; the fallback is told to show regardless. The first manager
 * created claims the shared reference and survives scene loads.
 */
#include "ads/ad_manager.h"

#include "ads/display_ads_controller.h"
#include "ads/video_ads_controller.h"

namespace ads {

namespace {

// A controller that is missing counts as having nothing loaded, and
// operations on it are skipped.
DisplayAdsController* display() { return DisplayAdsController::Instance.get(); }
VideoAdsController* video() { return VideoAdsController::Instance.get(); }

}  // namespace

void AdManager::describe(engine::TypeBuilder<AdManager>& t) {
  t.instance(&AdManager::instance)
      .field("isAdShow", &AdManager::isAdShow)
      .method("Interstitial_Display_First", &AdManager::Interstitial_Display_First)
      .method("Interstitial_Video_First", &AdManager::Interstitial_Video_First)
      .method("RewardedAd_Display_First", &AdManager::RewardedAd_Display_First)
      .method("RewardedAd_Video_First", &AdManager::RewardedAd_Video_First)
      .method("Display_Show_Banner", &AdManager::Display_Show_Banner)
      .method("Display_Hide_Banner", &AdManager::Display_Hide_Banner)
      .method("Display_OpenAds", &AdManager::Display_OpenAds);
}

void AdManager::on_create() {
  if (instance.get() && instance.get() != this) {
    // A second ad object: it goes at once, with every component on it, so
    // its controllers never start.
    world().destroy_immediate(game_object());
    // Going on would point the shared reference at the object just destroyed.
    return;
  }
  instance = this;
  world().dont_destroy_on_load(game_object());
}

void AdManager::Interstitial_Display_First() {
  // With display present but not loaded and video present, video gets the call; with both missing,
  // the request is silently dropped.
  if (display() && display()->IsLoadedInterstitialAd()) {
    display()->ShowInterstitialAd();
  } else if (video()) {
    video()->ShowVideoAd();
  }
}

void AdManager::Interstitial_Video_First() {
  if (video() && video()->IsLoadedVideoAd()) {
    video()->ShowVideoAd();
  } else if (display()) {
    display()->ShowInterstitialAd();
  }
}

void AdManager::RewardedAd_Display_First() {
  if (display() && display()->IsLoadedRewardedAd()) {
    display()->ShowRewardedAd();
  } else if (video()) {
    video()->ShowRewardedVideoAd();
  }
}

void AdManager::RewardedAd_Video_First() {
  if (video() && video()->IsLoadedRewardedVideo()) {
    video()->ShowRewardedVideoAd();
  } else if (display()) {
    display()->ShowRewardedAd();
  }
}

void AdManager::Display_Show_Banner() {
  // Banners have no fallback: without a display controller nothing happens.
  if (display()) display()->RequestBannerAd(adsdk::AdSize::banner(), adsdk::AdPosition::Top);
}

void AdManager::Display_Hide_Banner() {
  if (display()) display()->DestroyBannerAd();
}

void AdManager::Display_OpenAds() {
  // A request made while an app-open ad is showing is dropped, not queued for later.
  if (!DisplayAdsController::isShowingAppOpenAd && display()) display()->ShowAppOpenAd();
}

}  // namespace ads
