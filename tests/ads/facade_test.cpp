/*
 * Drives the ad facade against two simulated networks and checks which ad reaches the screen, what
 * isShowingAppOpenAd holds afterwards and which messages are written. A table crosses the four
 * show operations with what each network has loaded, and separate tests cover the banner, the app
 * open ad, destroyed controllers and a second ad object. The tests build an AdsWorld, let its time
 * run until start-up is far enough along, then call the facade. Where messages are compared, a log
 * mark is taken between start-up and the call, because start-up writes some of the same lines.
 */
#include <gtest/gtest.h>

#include "ads_fixture.h"

namespace {

using adstest::AdsWorld;

using Operation = void (ads::AdManager::*)();

// The ad a case expects on screen. The format is compared as text, so it must be the network's own
// word: "video" and "rewardedVideo" are different cards.
struct Card {
  adsdk::AdNetwork network;
  const char* format;
};

// One row of the table. Rows may stop after guard; the two message lists are then empty and their
// loops check nothing.
struct FacadeCase {
  const char* name;
  Operation operation;
  bool display_loaded;  // interstitial and rewarded of the display network
  bool video_loaded;    // both video placements
  // Without a value the screen must stay empty after the call.
  std::optional<Card> shown;
  bool guard;  // isShowingAppOpenAd right after the call
  std::vector<std::string> logged_next_frame;
  std::vector<std::string> not_logged;
};

constexpr auto kDisplay = adsdk::AdNetwork::Display;
constexpr auto kVideo = adsdk::AdNetwork::Video;

// A network is emptied by a fill rate of 0, so its loads are still requested but answered with a
// failure. For the display network only the two formats the table uses are emptied, while every
// video format is.
ads::AdsSettings settings_for(const FacadeCase& c) {
  ads::AdsSettings s = adstest::test_settings();
  if (!c.display_loaded)
    for (auto f : {adsdk::DisplayFormat::Interstitial, adsdk::DisplayFormat::Rewarded})
      s.displayNetwork.format(f).fill_rate = 0.0;
  if (!c.video_loaded)
    for (auto& f : s.videoNetwork.formats) f.fill_rate = 0.0;
  return s;
}

// GoogleTest finds this by argument lookup and prints the row's name in failures instead of a dump
// of its bytes.
void PrintTo(const FacadeCase& c, std::ostream* os) { *os << c.name; }

class FacadeOperation : public ::testing::TestWithParam<FacadeCase> {};

TEST_P(FacadeOperation, AsksOneNetworkAndFallsBackToTheOther) {
  const FacadeCase& c = GetParam();
  AdsWorld ads(settings_for(c));
  ads.run(1.0);  // initialised, every load answered
  // The starting state is asserted first, so that a row cannot pass merely because a load ended
  // differently from what its flags say.
  ASSERT_EQ(ads.display().IsLoadedInterstitialAd(), c.display_loaded);
  ASSERT_EQ(ads.video().IsLoadedVideoAd(), c.video_loaded);
  ASSERT_FALSE(ads.guard());

  // Start-up has already written the two "Requesting ..." lines. Only lines after this mark count,
  // otherwise rows that forbid such a line would fail.
  const std::size_t mark = ads.mark();
  (ads.facade().*c.operation)();
  // Read before any frame has run, so the ad must be put up within the call itself. The guard
  // below is read at the same moment.
  auto shown = ads.screen();
  // Fatal on purpose: the block below dereferences the card when the row expects one.
  ASSERT_EQ(shown.has_value(), c.shown.has_value());
  if (c.shown) {
    EXPECT_EQ(shown->card.network, c.shown->network);
    EXPECT_EQ(shown->card.format, c.shown->format);
  }
  EXPECT_EQ(ads.guard(), c.guard);
  // Messages that come from the SDK's thread reach the log only with the next frame.
  ads.frame();
  for (const auto& line : c.logged_next_frame) EXPECT_TRUE(ads.logged(line, mark)) << line;
  for (const auto& line : c.not_logged) EXPECT_FALSE(ads.logged(line, mark)) << line;
}

using M = ads::AdManager;
// These two show whether a fallback asked the display network for a new load: VideoFirst_neither
// expects the interstitial line, DisplayFirst_neither forbids it.
const char* const kRequestInterstitial = "Requesting Interstitial Ad.";
const char* const kRequestRewarded = "Requesting Rewarded Ad.";

// Four operations times four load states. The guard is true whenever a video card is expected and
// false whenever a display card is. With nothing loaded it is false as well, except in
// DisplayFirst_neither, which leaves it true over an empty screen. The row names become test
// names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FacadeOperation,
    ::testing::Values(
        // Restart, next and menu: the display network first.
        FacadeCase{"DisplayFirst_both", &M::Interstitial_Display_First, true, true, Card{kDisplay, "interstitial"},
                   false},
        FacadeCase{"DisplayFirst_display_only", &M::Interstitial_Display_First, true, false,
                   Card{kDisplay, "interstitial"}, false},
        FacadeCase{"DisplayFirst_video_only", &M::Interstitial_Display_First, false, true, Card{kVideo, "video"}, true},
        FacadeCase{"DisplayFirst_neither",
                   &M::Interstitial_Display_First,
                   false,
                   false,
                   std::nullopt,
                   true,
                   {},
                   {kRequestInterstitial}},
        // Cutscene end, pause and declining to rate: the video network first.
        FacadeCase{"VideoFirst_both", &M::Interstitial_Video_First, true, true, Card{kVideo, "video"}, true},
        FacadeCase{"VideoFirst_video_only", &M::Interstitial_Video_First, false, true, Card{kVideo, "video"}, true},
        FacadeCase{"VideoFirst_display_only", &M::Interstitial_Video_First, true, false, Card{kDisplay, "interstitial"},
                   false},
        FacadeCase{"VideoFirst_neither",
                   &M::Interstitial_Video_First,
                   false,
                   false,
                   std::nullopt,
                   false,
                   {"Interstitial ad is not ready yet", kRequestInterstitial}},
        FacadeCase{"RewardedDisplayFirst_both", &M::RewardedAd_Display_First, true, true, Card{kDisplay, "rewarded"},
                   false},
        FacadeCase{"RewardedDisplayFirst_display_only", &M::RewardedAd_Display_First, true, false,
                   Card{kDisplay, "rewarded"}, false},
        FacadeCase{"RewardedDisplayFirst_video_only", &M::RewardedAd_Display_First, false, true,
                   Card{kVideo, "rewardedVideo"}, true},
        // The video controller loads and asks for the show at once; the network refuses it.
        FacadeCase{"RewardedDisplayFirst_neither",
                   &M::RewardedAd_Display_First,
                   false,
                   false,
                   std::nullopt,
                   false,
                   {"VideoAds: RewardedVideoAdShowFailure Failed to Loaded, with error NOT_READY and message "
                    "Placement rewarded-placement is not ready."},
                   {kRequestRewarded}},
        FacadeCase{"RewardedVideoFirst_both", &M::RewardedAd_Video_First, true, true, Card{kVideo, "rewardedVideo"},
                   true},
        FacadeCase{"RewardedVideoFirst_video_only", &M::RewardedAd_Video_First, false, true,
                   Card{kVideo, "rewardedVideo"}, true},
        FacadeCase{"RewardedVideoFirst_display_only", &M::RewardedAd_Video_First, true, false,
                   Card{kDisplay, "rewarded"}, false},
        FacadeCase{"RewardedVideoFirst_neither",
                   &M::RewardedAd_Video_First,
                   false,
                   false,
                   std::nullopt,
                   false,
                   {"Rewarded ad is not ready yet.", kRequestRewarded}}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows the DisplayFirst_neither case further in time. Only the plain formats are emptied here,
// so the rewarded ads of both networks remain available and must not be used instead.
TEST(Facade, DisplayFirstWithNothingLoadedStartsAVideoLoadAndOpensTheGuardWindow) {
  ads::AdsSettings s = adstest::test_settings();
  s.displayNetwork.format(adsdk::DisplayFormat::Interstitial).fill_rate = 0.0;
  s.videoNetwork.format(adsdk::VideoFormat::Video).fill_rate = 0.0;
  AdsWorld ads(s);
  ads.run(1.0);
  const std::size_t mark = ads.mark();
  ads.facade().Interstitial_Display_First();
  EXPECT_TRUE(ads.guard());
  // The count covers the whole scheduler, so it also requires that no routine from start-up is
  // still running after the first second.
  EXPECT_EQ(ads.world->scheduler().routine_count(), 1u);
  // Long enough for the new video load to be answered. Its NO_FILL line after the mark proves that
  // the call started a load.
  ads.run(0.6);
  EXPECT_TRUE(ads.logged(
      "VideoAds: Video Ad Failed to Loaded, with error NO_FILL and message No fill for this placement.", mark));
  EXPECT_FALSE(ads.logged("Requesting Interstitial Ad.", mark));
}

TEST(Facade, ShowingTheBannerTwiceReplacesTheFirstAndHidingRemovesIt) {
  AdsWorld ads;
  ads.run(0.2);
  ads.facade().Display_Show_Banner();
  // Kept so that the state of the first banner can still be read once the second has taken its
  // place.
  auto first = ads.display().banner();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), adsdk::AdSize::banner());
  EXPECT_EQ(first->position(), adsdk::AdPosition::Top);
  ads.run(0.6);
  ASSERT_EQ(ads.networks().display().banners().size(), 1u);

  ads.facade().Display_Show_Banner();
  // Checked before time moves on: the old banner goes as soon as the new one is asked for, not
  // when the new one has loaded.
  EXPECT_EQ(first->state(), adsdk::AdState::Destroyed);
  ads.run(0.6);
  // Still one banner after the second load, not two.
  ASSERT_EQ(ads.networks().display().banners().size(), 1u);
  EXPECT_NE(ads.display().banner(), first);

  ads.facade().Display_Hide_Banner();
  EXPECT_TRUE(ads.networks().display().banners().empty());
  ads.facade().Display_Hide_Banner();  // none left: nothing happens
  // Two shows make two requests, and neither hide adds one.
  EXPECT_EQ(ads.count("Requesting Banner Ad."), 2);
}

TEST(Facade, OpenAdsShowsTheHeldAppOpenAdOnlyOutsideTheGuard) {
  AdsWorld ads;
  ads.run(1.0);
  ASSERT_TRUE(ads.display().app_open());
  // Set by hand to imitate another ad being up. The refused call must not use up the held ad,
  // because the second call shows one with no time passing for a new load.
  ads::DisplayAdsController::isShowingAppOpenAd = true;
  ads.facade().Display_OpenAds();
  EXPECT_FALSE(ads.screen());
  ads::DisplayAdsController::isShowingAppOpenAd = false;
  ads.facade().Display_OpenAds();
  ASSERT_TRUE(ads.screen());
  EXPECT_EQ(ads.screen()->card.format, "appOpen");
}

TEST(Facade, MissingControllersCountAsNothingLoadedAndAreSkipped) {
  AdsWorld ads;
  ads.run(1.0);
  // The two controllers have different types, so they are gathered as plain components to be
  // destroyed in one loop.
  for (engine::Component* c : std::vector<engine::Component*>{&ads.display(), &ads.video()}) ads.world->destroy(*c);
  ads.frame();
  // The operations below are meaningful only once the static Instance is empty.
  ASSERT_FALSE(ads::DisplayAdsController::Instance.get());
  const std::size_t mark = ads.mark();
  auto& facade = ads.facade();
  for (Operation op :
       {&M::Interstitial_Display_First, &M::Interstitial_Video_First, &M::RewardedAd_Display_First,
        &M::RewardedAd_Video_First, &M::Display_Show_Banner, &M::Display_Hide_Banner, &M::Display_OpenAds})
    (facade.*op)();
  // Gives anything started with a delay the time to show an ad or write a line.
  ads.run(1.0);
  EXPECT_FALSE(ads.screen());
  // No line at all is accepted, errors included. The front() call runs only when the check fails,
  // so it never touches an empty list.
  EXPECT_TRUE(ads.lines_since(mark).empty()) << ads.lines_since(mark).front();
}

TEST(Facade, SecondAdObjectDestroysItselfAndTheFirstKeepsServing) {
  AdsWorld ads;
  ads.run(1.0);
  // Addresses are kept so that the later checks prove identity, not just that some instance
  // exists.
  ads::AdManager* facade = &ads.facade();
  ads::DisplayAdsController* display = &ads.display();
  ads::VideoAdsController* video = &ads.video();
  // A marker: a fresh manager has this false, so finding it true after the reload shows that the
  // state survived too.
  facade->isAdShow = true;

  ads.world->scenes().load(0);  // the menu again: it builds a second ad object
  ads.run(1.0);
  EXPECT_EQ(ads::AdManager::Instance.get(), facade);
  EXPECT_EQ(ads::DisplayAdsController::Instance.get(), display);
  EXPECT_EQ(ads::VideoAdsController::Instance.get(), video);
  EXPECT_TRUE(facade->isAdShow);
  EXPECT_EQ(ads.world->find_components<ads::AdManager>(true).size(), 1u);
  // The second pair of controllers never started.
  EXPECT_EQ(ads.count("Initialization complete"), 1);
  EXPECT_EQ(ads.count("VideoAds: Initialization Successful."), 1);

  ads.world->scenes().load(1);  // and the ad object survives the mission scene
  ads.run(0.1);
  EXPECT_EQ(ads::AdManager::Instance.get(), facade);
  // The surviving facade must still reach its controllers and show an ad, not merely exist.
  ads.facade().Interstitial_Display_First();
  EXPECT_TRUE(ads.screen());
}

}  // namespace
