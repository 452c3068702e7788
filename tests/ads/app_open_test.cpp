/*
 * Checks when an app-open ad is shown, held back, requested or dropped as the application pauses
 * and resumes. A table runs one notification per case against a fresh world and compares the
 * screen and the log; the separate tests follow longer sequences through show, dismissal and
 * failure. Most of them first use up the notification that the controller merely records, then
 * take a log mark so that only later lines count.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ads_fixture.h"

namespace {

using adstest::AdsWorld;

// Sends a resume with no pause before it. The controller does not act on its first notification,
// so a test that wants a reaction spends that one here.
void first_notification(adstest::AdsWorld& ads) { ads.world->set_paused(false); }

// One row of the table. The hooks run in order: tweak changes the settings before the world
// exists, before prepares the running world, and after checks state once the notification has been
// handled. An empty hook is skipped.
struct AppOpenCase {
  const char* name;
  std::function<void(ads::AdsSettings&)> tweak;
  std::function<void(AdsWorld&)> before;
  bool paused;  // the notification under test: pause or resume
  bool shows_app_open;
  std::vector<std::string> logged;
  std::vector<std::string> not_logged;
  std::function<void(AdsWorld&)> after;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on a failure instead
// of the raw bytes of the struct.
void PrintTo(const AppOpenCase& c, std::ostream* os) { *os << c.name; }

class AppOpenDecision : public ::testing::TestWithParam<AppOpenCase> {};

TEST_P(AppOpenDecision, OnPauseOrResume) {
  const AppOpenCase& c = GetParam();
  ads::AdsSettings settings = adstest::test_settings();
  if (c.tweak) c.tweak(settings);
  AdsWorld ads(settings);
  // Long enough for start-up and a load, 0.1 s plus 0.5 s. A case that raises the load latency to
  // 5 s is still loading here, and one with fill rate 0 has already failed.
  ads.run(1.0);
  if (c.before) c.before(ads);
  // Taken after the before hook, so lines from the first notification cannot satisfy or spoil the
  // checks.
  const std::size_t mark = ads.mark();
  ads.world->set_paused(c.paused);
  // Read before a frame passes: a held ad has to reach the screen within the notification itself.
  EXPECT_EQ(ads.screen().has_value(), c.shows_app_open);
  if (ads.screen()) {
    EXPECT_EQ(ads.screen()->card.format, "appOpen");
  }
  ads.frame();
  for (const auto& line : c.logged) EXPECT_TRUE(ads.logged(line, mark)) << line;
  for (const auto& line : c.not_logged) EXPECT_FALSE(ads.logged(line, mark)) << line;
  if (c.after) c.after(ads);
}

// In spite of its words, this line is expected on resumes as well. Where it is missing, the
// notification was only recorded, ignored, or taken as the return from the game's own ad.
const char* const kPaused = "App Paused ...";

INSTANTIATE_TEST_SUITE_P(
    Table, AppOpenDecision,
    ::testing::Values(
        AppOpenCase{"first_notification_is_only_recorded",
                    nullptr,
                    nullptr,
                    false,
                    false,
                    {},
                    {kPaused},
                    [](AdsWorld& ads) {
                      // firstTime reads true once the first notification has been received, and
                      // the loaded ad is still held.
                      EXPECT_EQ(AdsWorld::field(ads.display(), "firstTime"), "true");
                      EXPECT_TRUE(ads.display().app_open());
                    }},
        AppOpenCase{"held_ad_is_shown_on_resume", nullptr, first_notification, false, true, {kPaused}, {}},
        AppOpenCase{"pause_only_logs", nullptr, first_notification, true, false, {kPaused}, {}},
        AppOpenCase{"return_from_own_ad_clears_the_flag",
                    nullptr,
                    [](AdsWorld& ads) {
                      first_notification(ads);
                      // Set by hand to stand in for an ad the game showed itself. The resume
                      // should clear the flag and do nothing else, even though an app-open ad is
                      // ready.
                      ads.facade().isAdShow = true;
                    },
                    false,
                    false,
                    {},
                    {kPaused},
                    [](AdsWorld& ads) { EXPECT_FALSE(ads.facade().isAdShow); }},
        AppOpenCase{"pause_keeps_the_own_ad_flag_for_the_resume",
                    nullptr,
                    [](AdsWorld& ads) {
                      first_notification(ads);
                      ads.facade().isAdShow = true;
                    },
                    true,
                    false,
                    {kPaused},
                    {},
                    [](AdsWorld& ads) { EXPECT_TRUE(ads.facade().isAdShow); }},
        AppOpenCase{"guard_window_holds_the_ad_back",
                    nullptr,
                    [](AdsWorld& ads) {
                      first_notification(ads);
                      // With the guard up the resume is logged, but the ad is neither shown nor
                      // lost.
                      ads::DisplayAdsController::isShowingAppOpenAd = true;
                    },
                    false,
                    false,
                    {kPaused},
                    {},
                    [](AdsWorld& ads) { EXPECT_TRUE(ads.display().app_open()); }},
        AppOpenCase{
            "load_under_way_waits",
            [](ads::AdsSettings& s) { s.displayNetwork.format(adsdk::DisplayFormat::AppOpen).load_latency = 5; },
            first_notification,
            false,
            false,
            {kPaused, "AppOpenAd : Wait Loading ...."},
            {"Requesting App Open Ad."}},
        AppOpenCase{"failed_load_is_requested_again",
                    [](ads::AdsSettings& s) { s.displayNetwork.format(adsdk::DisplayFormat::AppOpen).fill_rate = 0; },
                    [](AdsWorld& ads) {
                      first_notification(ads);
                      // The failed load has reset the loading flag. If it stayed true, the resume
                      // would report waiting instead of making a new request.
                      EXPECT_EQ(AdsWorld::field(ads.display(), "loadingAppOpenAd"), "false");
                    },
                    false,
                    false,
                    {kPaused, "Requesting App Open Ad."},
                    {"AppOpenAd : Wait Loading ...."},
                    [](AdsWorld& ads) { EXPECT_EQ(AdsWorld::field(ads.display(), "loadingAppOpenAd"), "true"); }},
        AppOpenCase{"app_open_ads_off_ignores_everything",
                    [](ads::AdsSettings& s) { s.display.useAppOpenAd = false; },
                    first_notification,
                    false,
                    false,
                    {},
                    {kPaused, "Requesting App Open Ad."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppOpen, OwnInterstitialPausesAndResumesWithoutAnAppOpenAdThenTheNextReturnShowsIt) {
  AdsWorld ads;
  ads.run(1.0);
  first_notification(ads);
  std::size_t mark = ads.mark();
  ads.facade().Interstitial_Display_First();
  EXPECT_TRUE(ads.facade().isAdShow);
  ads.run(2.2);  // the interstitial comes up (pause) and goes (resume)
  // One line and not two: the pause logs it, while the resume finds isAdShow set, clears it and
  // logs nothing.
  EXPECT_EQ(ads.count("App Paused ...", mark), 1);
  EXPECT_FALSE(ads.facade().isAdShow);
  EXPECT_FALSE(ads.screen());
  EXPECT_TRUE(ads.display().app_open());

  // The same pause and resume now shows the held ad, because the flag was cleared by the previous
  // return.
  ads.world->set_paused(true);
  ads.world->set_paused(false);
  ASSERT_TRUE(ads.screen());
  EXPECT_EQ(ads.screen()->card.format, "appOpen");
}

TEST(AppOpen, DismissalRequestsTheNextAdBeforeTheDismissedOneIsDestroyed) {
  AdsWorld ads;
  ads.run(1.0);
  first_notification(ads);
  // Keeping this handle lets the test read the ad's state after the controller has moved on to
  // another ad.
  auto shown = ads.display().app_open();
  ads.world->set_paused(false);
  ads.frame();
  EXPECT_TRUE(ads.guard());  // an app-open ad is on screen
  const std::size_t mark = ads.mark();
  ads.run(2.1);
  auto lines = ads.lines_since(mark);
  int requested = adstest::position(lines, "Requesting App Open Ad.");
  int dismissed = adstest::position(lines, "AppOpenAd dismissed.");
  // position gives -1 for a missing line, which would pass the comparison below, so requested is
  // checked first. A missing dismissed line needs no check of its own, as no index from 0 up is
  // less than -1.
  ASSERT_GE(requested, 0);
  EXPECT_LT(requested, dismissed);
  EXPECT_FALSE(ads.guard());
  EXPECT_EQ(shown->state(), adsdk::AdState::Destroyed);

  // The request went out at the dismissal, about 2.0 s after the show, so its 0.5 s load is over
  // by now.
  ads.run(0.6);  // the next one arrives and is not touched by that destroy
  auto next = ads.display().app_open();
  ASSERT_TRUE(next);
  EXPECT_NE(next, shown);
  EXPECT_EQ(next->state(), adsdk::AdState::Loaded);
}

TEST(AppOpen, PresentationFailureDropsTheAdAndLoadsNothing) {
  ads::AdsSettings settings = adstest::test_settings();
  settings.displayNetwork.format(adsdk::DisplayFormat::AppOpen).show_fails = true;
  AdsWorld ads(settings);
  ads.run(1.0);
  first_notification(ads);
  auto held = ads.display().app_open();
  const std::size_t mark = ads.mark();
  ads.world->set_paused(false);
  ads.frame();
  EXPECT_TRUE(ads.logged("AppOpenAd present failed, error: The ad failed to show.", mark));
  EXPECT_FALSE(ads.display().app_open());
  EXPECT_EQ(held->state(), adsdk::AdState::Destroyed);
  EXPECT_FALSE(ads.guard());
  // A dismissal requests the next ad, but a failed presentation does not; the controller is left
  // holding none.
  EXPECT_FALSE(ads.logged("Requesting App Open Ad.", mark));
}

}  // namespace

namespace {

TEST(AppOpen, AskedTwiceBeforeItComesUpItIsShownAndHandledOnce) {
  adstest::AdsWorld ads;
  ads.run(1.0);
  first_notification(ads);
  const std::size_t mark = ads.mark();
  ads.world->set_paused(false);    // the resume shows it...
  ads.facade().Display_OpenAds();  // ...and a button asks again in the same frame
  ads.run(2.1);
  // Each count is 1: the second ask adds no presentation, no second dismissal and no extra
  // request, and the last check makes sure it is not reported as a failure either.
  EXPECT_EQ(ads.count("AppOpenAd presented.", mark), 1);
  EXPECT_EQ(ads.count("AppOpenAd dismissed.", mark), 1);
  EXPECT_EQ(ads.count("Requesting App Open Ad.", mark), 1);
  EXPECT_FALSE(ads.logged("AppOpenAd present failed, error: The ad is not ready to be shown.", mark));
}

}  // namespace
