#include <gtest/gtest.h>

#include "ads_fixture.h"

namespace {

// The SDK's thread hands its events over at exact frames, so two runs with
// the same seed and inputs write the same log, line for line.
std::vector<std::string> scripted_run() {
  ads::AdsSettings settings = adstest::test_settings();
  for (auto& format : settings.displayNetwork.formats) format.fill_rate = 0.5;
  for (auto& format : settings.videoNetwork.formats) format.fill_rate = 0.5;
  adstest::AdsWorld ads(settings);
  for (int frame = 0; frame < 1800; ++frame) {
    ads.frame();
    switch (frame % 120) {
      case 30:
        ads.facade().Interstitial_Video_First();
        break;
      case 60:
        ads.facade().Interstitial_Display_First();
        break;
      case 75:
        ads.display().ShowRewardedInterstitialAd();
        break;
      case 90:
        ads.world->set_paused(true);
        ads.world->set_paused(false);
        break;
      case 105:
        ads.facade().RewardedAd_Video_First();
        break;
    }
  }
  return ads.lines_since(0);
}

TEST(Determinism, SameSeedAndInputsGiveTheSameLog) {
  std::vector<std::string> first = scripted_run();
  EXPECT_GT(first.size(), 100u);
  EXPECT_EQ(first, scripted_run());
}

}  // namespace
