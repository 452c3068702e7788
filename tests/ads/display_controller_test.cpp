/*
 * Checks the display network's controller from start-up to replacement: which ids and
 * configuration it uses, what a show request does when no ad is ready, and how each format is
 * followed by the next one. The formats differ here, since a closed interstitial or rewarded ad is
 * replaced at once while a rewarded interstitial waits for a show request. Most tests run 1.0 s to
 * get loaded ads, show one, and run past its 2.0 s on screen.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ads_fixture.h"

namespace {

using adstest::AdsWorld;

// Work the SDK queues for the main thread runs under the engine's guard: one
// action that throws is reported, and the rest of the batch still runs.
TEST(DisplayMainThread, AQueuedActionThatThrowsEndsAloneAndIsLogged) {
  adstest::AdsWorld ads;
  // Keeps the expected error off the console; the line is still recorded, which the last check
  // relies on.
  ads.world->log().set_echo(false);
  std::vector<int> ran;
  adsdk::MainThreadExecutor& executor = ads.networks().display().main_thread_executor();
  executor.execute_in_update([&] { ran.push_back(1); });
  executor.execute_in_update([] { throw std::runtime_error("callback failed"); });
  executor.execute_in_update([&] { ran.push_back(3); });
  ads.frame();
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  EXPECT_TRUE(ads.logged("Error in engine, an action queued to the main thread: callback failed"));
}

TEST(DisplayStartUp, TestModeReplacesAllFiveIdsBeforeTheSdkStarts) {
  ads::AdsSettings s = adstest::test_settings();
  // Set before the world is built, because the fixture's constructor installs the services and
  // loads the menu scene with these settings.
  s.display.test = true;
  AdsWorld ads(s);
  ads.run(1.0);
  EXPECT_EQ(ads.display().interstitial()->ad_unit_id(), "test-interstitial");
  EXPECT_EQ(ads.display().rewarded()->ad_unit_id(), "test-rewarded");
  EXPECT_EQ(ads.display().rewarded_interstitial()->ad_unit_id(), "test-rewarded-interstitial");
  EXPECT_EQ(ads.display().app_open()->ad_unit_id(), "test-app-open");
  // The banner has to be asked for, as start-up loads the other four formats but not this one.
  ads.facade().Display_Show_Banner();
  EXPECT_EQ(ads.display().banner()->ad_unit_id(), "test-banner");
  // The controller's own field has changed too, not just the id passed to the ads. The quotes
  // belong to the field's text form.
  EXPECT_EQ(AdsWorld::field(ads.display(), "interstitialId"), "\"test-interstitial\"");
}

TEST(DisplayStartUp, InstallsTheRequestConfigurationAndAsksForThePauseOption) {
  AdsWorld ads;
  ads.frame();
  adsdk::RequestConfiguration configuration = ads.networks().display().request_configuration();
  EXPECT_EQ(configuration.child_directed_treatment, adsdk::ChildDirectedTreatment::Unspecified);
  EXPECT_EQ(configuration.test_device_ids, (std::vector<std::string>{"SIMULATOR", "0123456789ABCDEF0123456789ABCDEF"}));
  ads.run(1.0);
  // The pause is seen after the next frame, and 2.1 s outlasts the 2.0 s the ad stays up, so the
  // application is running again by then.
  ads.display().ShowInterstitialAd();  // a shown ad pauses the application
  ads.frame();
  EXPECT_TRUE(ads.world->app().paused());
  ads.run(2.1);
  EXPECT_FALSE(ads.world->app().paused());
}

TEST(DisplayStartUp, NoBannerIsRequestedAndAnEmptyIdLoadsNothing) {
  ads::AdsSettings s = adstest::test_settings();
  // Only the rewarded id is emptied, so the missing request below is due to the id and not to a
  // start-up that never ran.
  s.display.ids.rewarded.clear();
  AdsWorld ads(s);
  ads.run(1.0);
  EXPECT_FALSE(ads.display().banner());
  EXPECT_FALSE(ads.display().rewarded());
  EXPECT_FALSE(ads.logged("Requesting Rewarded Ad."));
  EXPECT_FALSE(ads.logged("Requesting Banner Ad."));
  // The first show request asks for one with that (empty) id, which fails.
  const std::size_t mark = ads.mark();
  ads.display().ShowRewardedAd();
  ads.run(0.6);
  EXPECT_TRUE(ads.logged("Requesting Rewarded Ad.", mark));
  EXPECT_TRUE(ads.logged("OnRewardedAdFailedToLoad: Rewarded Ad Failed to Load.", mark));
}

TEST(DisplayInterstitial, ShowBeforeStartUpRequestsTheFirstOne) {
  AdsWorld ads;
  // No frame has run, so there is nothing to show. The request creates the ad object at once,
  // which is why its id can be read without stepping the world.
  ads.display().ShowInterstitialAd();
  EXPECT_FALSE(ads.screen());
  EXPECT_TRUE(ads.logged("Interstitial ad is not ready yet"));
  ASSERT_TRUE(ads.display().interstitial());
  EXPECT_EQ(ads.display().interstitial()->ad_unit_id(), "interstitial-unit");
}

TEST(DisplayInterstitial, FailedLoadIsRetriedOnlyByTheNextShowRequest) {
  ads::AdsSettings s = adstest::test_settings();
  // With fill rate 0 every load of this format fails. Three seconds would leave room for several
  // retries, yet the count stays at 1.
  s.displayNetwork.format(adsdk::DisplayFormat::Interstitial).fill_rate = 0.0;
  AdsWorld ads(s);
  ads.run(3.0);
  EXPECT_EQ(ads.count("Requesting Interstitial Ad."), 1);
  ads.facade().Interstitial_Display_First();  // falls back to the video network
  EXPECT_EQ(ads.screen()->card.network, adsdk::AdNetwork::Video);
  // Falling back to the video network does not renew the display request. The direct call below
  // does, which takes the count to 2.
  EXPECT_EQ(ads.count("Requesting Interstitial Ad."), 1);
  ads.display().ShowInterstitialAd();
  EXPECT_EQ(ads.count("Requesting Interstitial Ad."), 2);
}

TEST(DisplayInterstitial, ClosingOneRequestsTheNextAtOnceAndDestroysTheOld) {
  AdsWorld ads;
  ads.run(1.0);
  auto shown = ads.display().interstitial();
  ads.display().ShowInterstitialAd();
  EXPECT_TRUE(ads.facade().isAdShow);
  ads.run(2.1);
  // One request comes from start-up and one from the close. The new ad still needs its 0.5 s,
  // hence the further run before it counts as loaded.
  EXPECT_EQ(ads.count("Requesting Interstitial Ad."), 2);
  EXPECT_EQ(shown->state(), adsdk::AdState::Destroyed);
  ads.run(0.6);
  EXPECT_TRUE(ads.display().IsLoadedInterstitialAd());
}

TEST(DisplayRewarded, EarnRewardIsFalseAfterTheCloseWhateverHappened) {
  for (adsdk::Outcome outcome : {adsdk::Outcome::Completed, adsdk::Outcome::Skipped}) {
    SCOPED_TRACE(std::string(adsdk::name(outcome)));
    ads::AdsSettings s = adstest::test_settings();
    s.displayNetwork.format(adsdk::DisplayFormat::Rewarded).outcome = outcome;
    s.displayNetwork.format(adsdk::DisplayFormat::Rewarded).show_seconds = 2.0;
    // A fresh world for each outcome, so the reward line of the completed run cannot show up in
    // the log of the skipped one.
    AdsWorld ads(s);
    ads.run(1.0);
    auto first = ads.display().rewarded();
    ads.display().ShowRewardedAd();
    // Halfway through the 2.0 s show; the next run of 1.1 s goes past the close.
    ads.run(1.0);
    EXPECT_EQ(AdsWorld::field(ads.display(), "earnReward"), "false");
    ads.run(1.1);
    EXPECT_EQ(AdsWorld::field(ads.display(), "earnReward"), "false");
    // The field reads false in both cases, so the log line is what tells a completed ad from a
    // skipped one.
    EXPECT_EQ(ads.logged("OnRewardedAdEarnedReward: Rewarded Ad Reward Earned."), outcome == adsdk::Outcome::Completed);
    // The handle in first keeps the old ad alive, so a new ad cannot reuse its address and pass
    // for the same one.
    EXPECT_NE(ads.display().rewarded(), first);  // replaced by the next one at once
  }
}

TEST(DisplayRewardedInterstitial, IsNotReplacedAfterItsShowUntilAShowRequestLoadsOne) {
  AdsWorld ads;
  ads.run(1.0);
  ASSERT_TRUE(ads.display().IsLoadedRewardInterstitial());
  ads.display().ShowRewardedInterstitialAd();
  EXPECT_FALSE(ads.facade().isAdShow);  // this path does not mark the game's own ad
  ads.run(2.1);
  EXPECT_FALSE(ads.display().IsLoadedRewardInterstitial());
  EXPECT_EQ(AdsWorld::field(ads.display(), "interstitialReward"), "false");
  // Six times the load latency, so a request made at the close would have delivered an ad by now.
  ads.run(3.0);
  EXPECT_FALSE(ads.display().IsLoadedRewardInterstitial());
  // With no ad held, this call starts a load instead of a show; 0.6 s later the ad is there for
  // the following request.
  ads.display().ShowRewardedInterstitialAd();
  EXPECT_FALSE(ads.display().IsLoadedRewardInterstitial());
  ads.run(0.6);
  EXPECT_TRUE(ads.display().IsLoadedRewardInterstitial());
}

TEST(DisplayConsole, AdnetCommandIsRegisteredAndReachesTheNetworks) {
  AdsWorld ads;
  // The command table is not part of the world, so each run is told which world to act on.
  auto& commands = engine::console_commands();
  ASSERT_TRUE(commands.count("adnet"));
  EXPECT_EQ(commands.at("adnet").run(*ads.world, {"display", "fill", "interstitial", "0"}),
            "adnet: display fill interstitial = 0");
  // The command changes the network's live configuration, turning the text 0 into a fill rate of
  // 0.0.
  EXPECT_EQ(ads.networks().display().config().format(adsdk::DisplayFormat::Interstitial).fill_rate, 0.0);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the reply begins with the error prefix.
  EXPECT_EQ(commands.at("adnet").run(*ads.world, {"video", "fill", "popup", "0"}).rfind("error: adnet: ", 0), 0u);
}

}  // namespace
