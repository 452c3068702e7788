// Every status message of the two controllers, in the scenario that writes
// it. With `debug` set each appears exactly as written; without it only the
// few that are written regardless remain.
#include <gtest/gtest.h>

#include <functional>

#include "ads_fixture.h"

namespace {

using adsdk::DisplayFormat;
using adsdk::VideoFormat;
using adstest::AdsWorld;

// One scenario, run with debug on and off. A row need not list everything its scenario writes:
// unlisted lines are not checked, so a new message goes unnoticed until it is added here.
struct MessageCase {
  const char* name;
  // May be null when the standard test settings will do.
  std::function<void(ads::AdsSettings&)> tweak;
  // Must be set, since it is called without a check. It has to run long enough for the last listed
  // message to be written.
  std::function<void(AdsWorld&)> drive;
  // Must appear with debug on and must be missing with it off.
  std::vector<std::string> debug_only;
  std::vector<std::string> always;
};

// One second covers the initialisation of both networks and the answers to their first loads.
void start(AdsWorld& ads) { ads.run(1.0); }

// Initialisation still succeeds; only the loads come back without an ad, for every format of both
// networks.
void everything_fails_to_load(ads::AdsSettings& s) {
  for (auto& f : s.displayNetwork.formats) f.fill_rate = 0.0;
  for (auto& f : s.videoNetwork.formats) f.fill_rate = 0.0;
}

// Defined above the table because the table's strings are built from it at start-up, and within
// one file such constants are initialised from top to bottom.
const std::string kNoFill = "{ \"Code\": 3, \"Message\": \"No fill.\", \"Domain\": \"adnet.display\" }";

// The waits depend on what a scenario needs: 2.2 seconds for an ad to be shown and closed, 0.6 for
// a banner load to be answered, one frame for a show that fails at once.
const MessageCase kCases[] = {
    {"start_up",
     nullptr,
     start,
     {"Initialization complete", "Requesting Interstitial Ad.", "OnInterstitialLoaded: Interstitial Ad Loaded.",
      "Requesting Rewarded Ad.", "OnRewardedAdLoaded: Rewarded Ad Loaded.", "Requesting Rewarded Interstitial Ad.",
      "RewardedInterstitialAd loaded", "Requesting App Open Ad.",
      "AppOpenAd loaded. Please background the app and return.", "VideoAds: Initialization Successful.",
      "VideoAds: Video Ad Loaded.", "VideoAds: RewardedVideo Ad Loaded."},
     {}},
    {"failed_loads_and_show_requests_with_nothing_loaded",
     everything_fails_to_load,
     [](AdsWorld& ads) {
       start(ads);
       // Asked for only after the failed loads have been answered, so that these calls find
       // nothing loaded and write the "not ready" lines.
       ads.display().ShowInterstitialAd();
       ads.display().ShowRewardedAd();
       ads.display().ShowRewardedInterstitialAd();
       // The banner is not part of the start-up loads, so its failure has to be provoked here and
       // given time of its own.
       ads.facade().Display_Show_Banner();
       ads.run(0.6);
     },
     {"OnInterstitialFailedToLoad: Interstitial Ad Failed to Load.",
      "OnRewardedAdFailedToLoad: Rewarded Ad Failed to Load.", "RewardedInterstitialAd load failed, error: " + kNoFill,
      "AppOpenAd load failed, error: " + kNoFill,
      "VideoAds: Video Ad Failed to Loaded, with error NO_FILL and message No fill for this placement.",
      "VideoAds: RewardedVideo Ad Failed to Loaded, with error NO_FILL and message No fill for this placement.",
      "Interstitial ad is not ready yet", "Rewarded ad is not ready yet.", "Requesting Banner Ad.",
      "OnBannerFailedToLoad: Banner Failed to Load."},
     {}},
    {"interstitial_shown",
     nullptr,
     [](AdsWorld& ads) {
       start(ads);
       ads.display().ShowInterstitialAd();
       // Covers the whole life of the ad; a shorter run would miss the closing message.
       ads.run(2.2);
     },
     {"OnInterstitialOpening: Interstitial Ad Opening.", "OnInterstitialClose: Interstitial Ad Close."},
     {}},
    {"rewarded_shown",
     nullptr,
     [](AdsWorld& ads) {
       start(ads);
       ads.display().ShowRewardedAd();
       // The reward and the close both come after the opening, so the run has to outlast the ad.
       ads.run(2.2);
     },
     {"OnRewardedAdOpening: Rewarded Ad Opening.", "OnRewardedAdEarnedReward: Rewarded Ad Reward Earned.",
      "OnRewardedAdClose: Rewarded Ad Close."},
     {}},
    {"rewarded_fails_to_show",
     [](ads::AdsSettings& s) { s.displayNetwork.format(DisplayFormat::Rewarded).show_fails = true; },
     [](AdsWorld& ads) {
       start(ads);
       ads.display().ShowRewardedAd();
       ads.frame();
     },
     {"OnRewardedAdFailedToShow: Rewarded Ad Failed to Show."},
     {}},
    {"banner_tapped",
     nullptr,
     [](AdsWorld& ads) {
       start(ads);
       ads.facade().Display_Show_Banner();
       // The banner must have loaded before it can be tapped.
       ads.run(0.6);
       ads.networks().command({"click"});
       // The tap opens something that closes again by itself; the wait is for the closing line.
       ads.run(2.1);
     },
     {"Requesting Banner Ad.", "OnBannerLoaded: Banner Loaded.", "OnBannerOpening: Banner Opening.",
      "OnBannerClose: Banner Close."},
     {}},
    {"rewarded_interstitial_watched",
     nullptr,
     [](AdsWorld& ads) {
       start(ads);
       ads.display().ShowRewardedInterstitialAd();
       ads.run(2.2);
     },
     {"Rewarded Interstitial presented.", "User Rewarded: 1", "Rewarded Interstitial : Player Rewarded.",
      "Rewarded Interstitial dismissed."},
     {}},
    {"rewarded_interstitial_skipped",
     [](ads::AdsSettings& s) {
       // The ad is still shown and dismissed, but the skipped line takes the place of the reward
       // lines.
       s.displayNetwork.format(DisplayFormat::RewardedInterstitial).outcome = adsdk::Outcome::Skipped;
     },
     [](AdsWorld& ads) {
       start(ads);
       ads.display().ShowRewardedInterstitialAd();
       ads.run(2.2);
     },
     {"Rewarded Interstitial : Ad Skipped.", "Rewarded Interstitial dismissed."},
     {}},
    {"rewarded_interstitial_fails_to_present",
     [](ads::AdsSettings& s) { s.displayNetwork.format(DisplayFormat::RewardedInterstitial).show_fails = true; },
     [](AdsWorld& ads) {
       start(ads);
       ads.display().ShowRewardedInterstitialAd();
       ads.frame();
     },
     {"Rewarded Interstitial failed to present."},
     {}},
    {"app_open_shown_and_dismissed",
     nullptr,
     [](AdsWorld& ads) {
       start(ads);
       ads.world->set_paused(false);  // the first notification is only recorded
       // With the first resume already recorded, this pause and the resume after it bring up the
       // app open ad.
       ads.world->set_paused(true);
       ads.world->set_paused(false);
       ads.run(2.2);  // dismissed; the resume after it waits for the next load
     },
     {"AppOpenAd received a paid event. (currency: USD, value: 1250", "AppOpenAd : Wait Loading ...."},
     {"App Paused ...", "AppOpenAd presented.", "AppOpenAd recorded an impression.", "AppOpenAd dismissed."}},
    {"app_open_fails_to_present",
     [](ads::AdsSettings& s) { s.displayNetwork.format(DisplayFormat::AppOpen).show_fails = true; },
     [](AdsWorld& ads) {
       start(ads);
       // Two resumes with no pause between them are enough: the first is only recorded and the
       // second asks for the show, which then fails.
       ads.world->set_paused(false);
       ads.world->set_paused(false);
       ads.frame();
     },
     {"AppOpenAd present failed, error: The ad failed to show."},
     {"App Paused ..."}},
    {"ad_inspector_opened",
     nullptr,
     [](AdsWorld& ads) {
       // Opened without waiting for start-up, since the inspector depends on no loaded ad.
       ads.display().OpenAdInspector();
       ads.run(1.1);
     },
     {"Open Ad Inspector.", "Ad Inspector closed."},
     {}},
    {"ad_inspector_fails",
     [](ads::AdsSettings& s) { s.displayNetwork.inspector_fails = true; },
     [](AdsWorld& ads) {
       ads.display().OpenAdInspector();
       ads.frame();
     },
     {"Open Ad Inspector.", "Ad Inspector failed to open, error: Ad inspector failed to open."},
     {}},
    {"videos_shown",
     nullptr,
     [](AdsWorld& ads) {
       start(ads);
       ads.video().ShowVideoAd();
       // The first video must have ended before the rewarded one is asked for.
       ads.run(2.2);
       ads.video().ShowRewardedVideoAd();
       ads.run(2.2);
     },
     {"VideoAds: Video Ad ShowComplete.", "VideoAds: RewardedVideo Ad ShowComplete",
      "VideoAds: RewardedVideo Completed."},
     {}},
    {"videos_fail_to_show",
     [](ads::AdsSettings& s) {
       for (auto& f : s.videoNetwork.formats) f.show_fails = true;
     },
     [](AdsWorld& ads) {
       start(ads);
       ads.video().ShowVideoAd();
       // No wait is needed between these two, because a show that fails leaves nothing on screen.
       ads.video().ShowRewardedVideoAd();
       ads.frame();
     },
     {"VideoAds: VideoAdShowFailure to Loaded, with error VIDEO_PLAYER_ERROR and message The video player failed to "
      "play the ad.",
      "VideoAds: RewardedVideoAdShowFailure Failed to Loaded, with error VIDEO_PLAYER_ERROR and message The video "
      "player failed to play the ad."},
     {}},
    {"video_initialisation_fails",
     [](ads::AdsSettings& s) { s.videoNetwork.init_fails = true; },
     start,
     {"VideoAds: Initialization Failed."},
     {}},
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class ControllerMessages : public ::testing::TestWithParam<std::tuple<MessageCase, bool>> {};

// The flag itself is the expected value for the debug lines. "Ad Inspector closed." must be found
// in the debug run and not in the quiet one, while "App Paused ..." must be found in both.
TEST_P(ControllerMessages, AreWrittenExactlyAndOnlyWithDebugUnlessAlways) {
  const auto& [c, debug] = GetParam();
  ads::AdsSettings settings = adstest::test_settings();
  // Calling an empty std::function would throw, and many rows have no tweak.
  if (c.tweak) c.tweak(settings);
  // Each controller has its own switch. Both are set alike, because some rows list messages from
  // both.
  settings.display.debug = debug;
  settings.video.debug = debug;
  AdsWorld ads(settings);
  c.drive(ads);
  ads.frame();  // lines from the SDK's thread reach the log at the next frame
  for (const auto& line : c.debug_only) EXPECT_EQ(ads.logged(line), debug) << line;
  for (const auto& line : c.always) EXPECT_TRUE(ads.logged(line)) << line;
}

// Combines every row with false and true, which gives names such as start_up_quiet and
// start_up_debug.
INSTANTIATE_TEST_SUITE_P(Scenarios, ControllerMessages,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()), [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_debug" : "_quiet");
                         });

// The expected text ends right after the number. Adding the bracket to the message would change a
// text that is kept exactly as it is.
TEST(PaidEvent, MessageLacksTheClosingParenthesisAsTheFormatGivesIt) {
  ads::AdsSettings settings = adstest::test_settings();
  settings.displayNetwork.paid_currency = "EUR";
  // Cut to 32 unsigned bits this would be logged as 3755744309, so the digits show that the full
  // width is kept all the way to the message.
  settings.displayNetwork.paid_value = 12345678901;  // needs 64 bits
  AdsWorld ads(settings);
  ads.run(1.0);
  ads.world->set_paused(false);
  // The second resume presents the ad, and the paid event follows within the short run below.
  ads.world->set_paused(false);
  ads.run(0.1);
  EXPECT_TRUE(ads.logged("AppOpenAd received a paid event. (currency: EUR, value: 12345678901"));
}

}  // namespace
