// The ad object against a display network that delivers on its own thread in
// real time, concurrently with the frames: every format is loaded, shown and
// closed, app-open ads come and go with pauses and resumes. Run under
// ThreadSanitizer in CI (label "tsan"); it must finish without a report.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ads_fixture.h"

namespace {

using adstest::AdsWorld;

TEST(AdObjectTsan, ControllersServeAdsFromARealTimeNetworkWithoutRaces) {
  ads::AdsSettings settings = adstest::test_settings();
  settings.displayNetwork.init_latency = 0.005;
  settings.displayNetwork.inspector_seconds = 0.005;
  for (auto& format : settings.displayNetwork.formats) {
    format.load_latency = 0.004;
    format.show_seconds = 0.01;
  }
  settings.videoNetwork.init_latency = 0.005;
  for (auto& format : settings.videoNetwork.formats) {
    format.load_latency = 0.004;
    format.show_seconds = 0.01;
  }
  ads::AdsServiceOptions options;
  options.delivery = adsdk::Delivery::RealTime;
  auto ads = std::make_unique<AdsWorld>(settings, options);

  auto enough = [&] {
    return ads->count("OnInterstitialClose: Interstitial Ad Close.") >= 10 &&
           ads->count("OnRewardedAdClose: Rewarded Ad Close.") >= 5 &&
           ads->count("Rewarded Interstitial dismissed.") >= 3 && ads->count("AppOpenAd dismissed.") >= 3 &&
           ads->count("Ad Inspector closed.") >= 1;
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int frame = 0; !enough() && std::chrono::steady_clock::now() < give_up; ++frame) {
    ads->frame();
    if (ads->screen()) continue;
    switch (frame % 6) {
      case 0:
        ads->facade().Interstitial_Display_First();
        break;
      case 1:
        ads->facade().RewardedAd_Display_First();
        break;
      case 2:
        ads->display().ShowRewardedInterstitialAd();
        break;
      case 3:  // into the background and back
        ads->world->set_paused(true);
        ads->world->set_paused(false);
        break;
      case 4:
        ads->display().OpenAdInspector();
        break;
      case 5:
        ads->facade().Display_Show_Banner();
        break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(enough());
  ads.reset();  // components go while the network's thread may still deliver
}

}  // namespace
