/*
 * Drives the video ads controller through a simulated world and checks its log lines, its loaded
 * flags and the guard that a plain video show request opens. A test builds an AdsWorld from
 * settings, runs it for a second so that the start-up loads are answered, makes its request and
 * moves time on with run. The waits rest on two delays: a load is answered within 0.6 s, and a
 * guard chain beats 2 s after its request. Searches given a mark see only the lines logged after
 * it.
 */
#include <gtest/gtest.h>

#include "ads_fixture.h"

namespace {

using adstest::AdsWorld;

// Video loads never succeed, so a show request only loads and opens the guard.
ads::AdsSettings nothing_to_show() {
  ads::AdsSettings s = adstest::test_settings();
  // Every format gets a fill rate of 0, so the start-up loads cannot leave anything ready to show
  // either.
  for (auto& format : s.videoNetwork.formats) format.fill_rate = 0.0;
  return s;
}

TEST(VideoGuard, NothingLoadedStillOpensTheWindowAndStartsAChain) {
  AdsWorld ads(nothing_to_show());
  ads.run(1.0);
  // The start-up load fails in the same way, so without the mark the search below could match its
  // line instead.
  const std::size_t mark = ads.mark();
  ads.video().ShowVideoAd();
  EXPECT_FALSE(ads.screen());
  EXPECT_TRUE(ads.guard());
  EXPECT_EQ(ads.world->scheduler().routine_count(), 1u);
  ads.run(0.6);
  EXPECT_TRUE(ads.logged(
      "VideoAds: Video Ad Failed to Loaded, with error NO_FILL and message No fill for this placement.", mark));
  ads.run(1.5);
  EXPECT_FALSE(ads.guard());
  EXPECT_EQ(ads.world->scheduler().routine_count(), 1u);  // the chain goes on
}

TEST(VideoGuard, EveryShowRequestAddsAChainSoTheWindowEndsAtTheFirstBeatOfAny) {
  AdsWorld ads(nothing_to_show());
  ads.run(1.0);
  for (int request = 0; request < 3; ++request) {
    ads.video().ShowVideoAd();
    ads.run(0.5);
  }
  EXPECT_EQ(ads.world->scheduler().routine_count(), 3u);
  // Chains beat at 2.0, 2.5 and 3.0 seconds after the first request; 1.5 s
  // have passed. A request now is cleared by the first chain's beat.
  ads.run(0.2);
  ads.video().ShowVideoAd();
  EXPECT_TRUE(ads.guard());
  // The fourth request was made at 1.7 s. This step reaches 1.95 s, just short of the first
  // chain's beat, and the next reaches 2.05 s, just past it.
  ads.run(0.25);
  EXPECT_TRUE(ads.guard());
  ads.run(0.1);
  EXPECT_FALSE(ads.guard());  // after 0.35 s, not 2
  // Clearing the guard ends no chain: the three older ones and the new one are all still running.
  EXPECT_EQ(ads.world->scheduler().routine_count(), 4u);
}

TEST(VideoGuard, TimeScaleZeroFreezesEveryChain) {
  AdsWorld ads;  // the video is loaded, as when a mission is paused
  ads.run(1.0);
  // Set before the show, so the chain's whole wait falls in frozen time and a full 2 s at normal
  // scale is still due afterwards.
  ads.world->time().time_scale = 0.0f;
  ads.facade().Interstitial_Video_First();
  EXPECT_TRUE(ads.guard());
  ads.run(10.0);  // the video runs and closes in unscaled time; the guard stays
  EXPECT_TRUE(ads.guard());
  EXPECT_FALSE(ads.screen());
  ads.world->time().time_scale = 1.0f;
  ads.run(2.05);
  EXPECT_FALSE(ads.guard());
}

TEST(VideoController, ShownVideoSetsTheOwnAdFlagAndIsLoadedAgainAfterItsEnd) {
  AdsWorld ads;
  ads.run(1.0);
  ASSERT_TRUE(ads.video().IsLoadedVideoAd());
  const std::size_t mark = ads.mark();
  ads.video().ShowVideoAd();
  ads.frame();
  EXPECT_TRUE(ads.facade().isAdShow);
  EXPECT_FALSE(ads.video().IsLoadedVideoAd());
  // 2.6 s covers both the video's run and the load that follows its end.
  ads.run(2.6);
  EXPECT_TRUE(ads.logged("VideoAds: Video Ad ShowComplete.", mark));
  EXPECT_TRUE(ads.video().IsLoadedVideoAd());
  EXPECT_FALSE(ads.facade().isAdShow);  // cleared by the display controller's resume
}

TEST(VideoController, RewardedVideoOfEveryOutcomeIsLoggedAndReloadedAlike) {
  const std::pair<adsdk::Outcome, const char*> cases[] = {
      {adsdk::Outcome::Completed, "VideoAds: RewardedVideo Completed."},
      {adsdk::Outcome::Skipped, "VideoAds: RewardedVideo Skipped."},
      {adsdk::Outcome::Unknown, "VideoAds: RewardedVideo Completed with UnknownState."}};
  for (const auto& [outcome, message] : cases) {
    SCOPED_TRACE(message);
    ads::AdsSettings s = adstest::test_settings();
    s.videoNetwork.format(adsdk::VideoFormat::RewardedVideo).outcome = outcome;
    AdsWorld ads(s);
    ads.run(1.0);
    const std::size_t mark = ads.mark();
    ads.video().ShowRewardedVideoAd();
    ads.run(2.6);
    auto lines = ads.lines_since(mark);
    int complete = adstest::position(lines, "VideoAds: RewardedVideo Ad ShowComplete");
    ASSERT_GE(complete, 0);
    EXPECT_EQ(adstest::position(lines, message), complete + 1);
    EXPECT_TRUE(ads.video().IsLoadedRewardedVideo());
  }
}

TEST(VideoController, RewardedShowWithNothingLoadedLoadsThenAsksForTheShowWithoutTheGuard) {
  ads::AdsSettings s = adstest::test_settings();
  s.videoNetwork.format(adsdk::VideoFormat::RewardedVideo).fill_rate = 0.0;
  AdsWorld ads(s);
  ads.run(1.0);
  const std::size_t mark = ads.mark();
  ads.video().ShowRewardedVideoAd();
  // Unlike the plain video's request, this one starts no chain, so there is no guard to open and
  // no routine to count.
  EXPECT_FALSE(ads.guard());
  EXPECT_EQ(ads.world->scheduler().routine_count(), 0u);
  ads.run(0.6);
  auto lines = ads.lines_since(mark);
  // The show is refused at once; the load's answer comes after its latency.
  int show_failed = adstest::position(lines,
                                      "VideoAds: RewardedVideoAdShowFailure Failed to Loaded, with error NOT_READY "
                                      "and message Placement rewarded-placement is not ready.");
  int load_failed = adstest::position(lines,
                                      "VideoAds: RewardedVideo Ad Failed to Loaded, with error NO_FILL and message "
                                      "No fill for this placement.");
  ASSERT_GE(show_failed, 0);
  // show_failed is at least 0 here, so a larger value also proves that the load line was found.
  EXPECT_GT(load_failed, show_failed);
}

TEST(VideoController, ShowFailureOfALoadedPlacementReloadsItOnce) {
  ads::AdsSettings s = adstest::test_settings();
  s.videoNetwork.format(adsdk::VideoFormat::Video).show_fails = true;
  AdsWorld ads(s);
  ads.run(1.0);
  const std::size_t mark = ads.mark();
  ads.video().ShowVideoAd();
  ads.run(0.6);
  EXPECT_TRUE(ads.logged(
      "VideoAds: VideoAdShowFailure to Loaded, with error VIDEO_PLAYER_ERROR and message The video player failed "
      "to play the ad.",
      mark));
  // The start-up load lies before the mark, so the one line counted is the reload. A second would
  // mean that one failed show caused two loads.
  EXPECT_EQ(ads.count("VideoAds: Video Ad Loaded.", mark), 1);
  EXPECT_TRUE(ads.video().IsLoadedVideoAd());
}

TEST(VideoController, AnyOtherPlacementIsTakenForTheRewardedOne) {
  AdsWorld ads;
  ads.run(1.0);
  const std::size_t mark = ads.mark();
  // The callbacks are called by hand with an id that is not in use. Both treat it as the rewarded
  // placement: one logs a rewarded load, the other clears the rewarded loaded state and leaves the
  // plain video's alone.
  ads.video().OnAdLoaded("some-other-placement");
  EXPECT_TRUE(ads.logged("VideoAds: RewardedVideo Ad Loaded.", mark));
  ads.video().OnShowStart("some-other-placement");
  EXPECT_FALSE(ads.video().IsLoadedRewardedVideo());
  EXPECT_TRUE(ads.video().IsLoadedVideoAd());
}

TEST(VideoController, FailedInitialisationIsOnlyLoggedAndLaterShowsStillLoad) {
  ads::AdsSettings s = adstest::test_settings();
  s.videoNetwork.init_fails = true;
  AdsWorld ads(s);
  ads.run(1.0);
  EXPECT_TRUE(ads.logged("VideoAds: Initialization Failed."));
  EXPECT_FALSE(ads.logged("VideoAds: Video Ad Loaded."));
  const std::size_t mark = ads.mark();
  ads.video().ShowVideoAd();
  ads.run(0.6);
  EXPECT_TRUE(ads.logged(
      "VideoAds: Video Ad Failed to Loaded, with error INITIALIZE_FAILED and message The SDK is not initialized.",
      mark));
}

}  // namespace
