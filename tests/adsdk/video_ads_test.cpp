/*
 * Drives the video ad network through initialise, load and show with a hand-moved clock, and
 * checks which callbacks arrive and in what order. The journal is the listener for all three
 * stages and also receives the screen's pause hook, so callbacks and pauses land in one list that
 * a test can compare. Time passes only through advance(), which also pumps the networks, so a test
 * must advance past a configured latency before it expects the result.
 */
#include <gtest/gtest.h>

#include "sdk_fixture.h"

namespace {

using namespace adsdk;
using adtest::advance;
using adtest::ManualClock;
using adtest::VideoJournal;

class VideoAdsTest : public ::testing::Test {
 protected:
  // Replaces earlier networks, but the clock and the journal carry on. A test that calls this in a
  // loop therefore clears the journal itself.
  void make(VideoNetworkConfig config = adtest::quick_video(), bool auto_close = true) {
    AdNetworksOptions options;
    options.clock = clock.function();
    options.auto_close = auto_close;
    networks = std::make_unique<AdNetworks>(adtest::quick_display(), std::move(config), options);
    // Pauses go into the same list as the callbacks, which lets a test check that "paused" falls
    // between start and complete.
    networks->screen().set_pause_hook([this](bool paused) { journal->lines.push_back(paused ? "paused" : "resumed"); });
  }
  VideoAds& sdk() { return networks->video(); }
  // Advancing 0.2 s covers the 0.1 s init latency of quick_video(); a config with a longer latency
  // would still be initialising on return.
  void initialise() {
    sdk().initialize("game", true, journal);
    advance(clock, *networks, 0.2);
  }

  // Declared before the networks, so destroyed after them: the clock function they were given
  // holds a pointer to this object.
  ManualClock clock;
  std::shared_ptr<VideoJournal> journal = std::make_shared<VideoJournal>();
  std::unique_ptr<AdNetworks> networks;
};

TEST_F(VideoAdsTest, LoadAndShowDeliverEveryCallbackOnTheMainThreadInOrder) {
  make();
  initialise();
  sdk().load("video-placement", journal);
  EXPECT_TRUE(journal->lines == std::vector<std::string>{"init complete"});  // nothing from inside load()
  advance(clock, *networks, 0.6);
  EXPECT_TRUE(sdk().is_ready("video-placement"));
  sdk().show("video-placement", journal);
  // Showing uses up the loaded ad at once, before the next pump.
  EXPECT_FALSE(sdk().is_ready("video-placement"));
  ASSERT_TRUE(networks->screen().showing());
  EXPECT_EQ(networks->screen().showing()->card.format, "video");
  advance(clock, *networks, 2.1);
  EXPECT_EQ(journal->lines,
            (std::vector<std::string>{"init complete", "loaded video-placement", "start video-placement", "paused",
                                      "complete video-placement COMPLETED", "resumed"}));
  EXPECT_TRUE(sdk().test_mode());
  EXPECT_EQ(sdk().game_id(), "game");
}

// The flags choose how far the setup gets before show() is called; expected is the single line the
// journal must then hold.
struct ShowFailureCase {
  const char* name;
  bool initialise;
  bool load;
  bool fails;
  bool screen_taken;
  const char* expected;
};

void PrintTo(const ShowFailureCase& c, std::ostream* os) { *os << c.name; }

class VideoShowFailure : public VideoAdsTest, public ::testing::WithParamInterface<ShowFailureCase> {};

TEST_P(VideoShowFailure, IsReportedThroughTheShowListener) {
  const ShowFailureCase& c = GetParam();
  VideoNetworkConfig config = adtest::quick_video();
  config.format(VideoFormat::RewardedVideo).show_fails = c.fails;
  make(config);
  if (c.initialise) initialise();
  if (c.load) {
    sdk().load("rewarded-placement", journal);
    advance(clock, *networks, 0.6);
  }
  // The screen is already claimed when show() runs, so a loaded ad is still refused, with
  // ALREADY_SHOWING.
  if (c.screen_taken) networks->screen().claim({}, false, {}, {});
  // Drops what the setup recorded, so the comparison below covers the show alone.
  journal->lines.clear();
  sdk().show("rewarded-placement", journal);
  networks->pump();
  EXPECT_EQ(journal->lines, std::vector<std::string>{c.expected});
}

// The last argument turns each row's name into the test's suffix, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, VideoShowFailure,
                         ::testing::Values(ShowFailureCase{"not_initialised", false, false, false, false,
                                                           "show failed rewarded-placement NOT_INITIALIZED"},
                                           ShowFailureCase{"not_loaded", true, false, false, false,
                                                           "show failed rewarded-placement NOT_READY"},
                                           ShowFailureCase{"player_fails", true, true, true, false,
                                                           "show failed rewarded-placement VIDEO_PLAYER_ERROR"},
                                           ShowFailureCase{"screen_taken", true, true, false, true,
                                                           "show failed rewarded-placement ALREADY_SHOWING"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoAdsTest, InitialisationOutcomeDecidesWhatLoadsDo) {
  struct Case {
    const char* name;
    const char* game_id;
    bool init_fails;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // A load asked for during initialisation waits for it.
      {"succeeds", "game", false, {"init complete", "loaded video-placement"}},
      {"fails", "game", true, {"init failed INTERNAL_ERROR", "load failed video-placement INITIALIZE_FAILED"}},
      {"no_game_id", "", false, {"init failed INVALID_ARGUMENT", "load failed video-placement INITIALIZE_FAILED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoNetworkConfig config = adtest::quick_video();
    config.init_latency = 1.0;
    config.init_fails = c.init_fails;
    make(config);
    journal->lines.clear();
    sdk().initialize(c.game_id, false, journal);
    sdk().load("video-placement", journal);
    // 1.5 s is the 1.0 s initialisation plus the 0.5 s load latency.
    advance(clock, *networks, 1.5);
    EXPECT_EQ(journal->lines, c.expected);
  }
}

TEST_F(VideoAdsTest, ViewerOutcomeGivesTheCompletionState) {
  struct Case {
    Outcome outcome;
    bool close_early;
    const char* expected;
  };
  const Case cases[] = {{Outcome::Completed, false, "complete rewarded-placement COMPLETED"},
                        {Outcome::Skipped, false, "complete rewarded-placement SKIPPED"},
                        {Outcome::Unknown, false, "complete rewarded-placement UNKNOWN"},
                        {Outcome::Completed, true, "complete rewarded-placement SKIPPED"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(name(c.outcome)) + (c.close_early ? " closed early" : ""));
    VideoNetworkConfig config = adtest::quick_video();
    config.format(VideoFormat::RewardedVideo).outcome = c.outcome;
    // Automatic closing is off for the early case, so the close() below is what ends the video.
    make(config, /*auto_close=*/!c.close_early);
    initialise();
    sdk().load("rewarded-placement", journal);
    advance(clock, *networks, 0.6);
    sdk().show("rewarded-placement", journal);
    if (c.close_early) {
      // 0.5 s is well inside the 2 s video, so the viewer counts as having skipped it although the
      // configured outcome is Completed.
      advance(clock, *networks, 0.5);
      networks->screen().close();
    }
    advance(clock, *networks, 2.1);
    EXPECT_NE(std::find(journal->lines.begin(), journal->lines.end(), c.expected), journal->lines.end())
        << ::testing::PrintToString(journal->lines);
    // Two cases expect the same SKIPPED line, so a leftover one could satisfy the wrong case.
    journal->lines.clear();
  }
}

TEST_F(VideoAdsTest, ListenerThatIsGoneHearsNothing) {
  make();
  initialise();
  auto gone = std::make_shared<VideoJournal>();
  sdk().load("video-placement", gone);
  // This was the test's only reference. The load still finishes and the placement becomes ready,
  // with nobody left to tell.
  gone.reset();
  advance(clock, *networks, 0.6);  // must not touch the released listener
  EXPECT_TRUE(sdk().is_ready("video-placement"));
}

TEST_F(VideoAdsTest, TappingTheVideoOnScreenReportsAClick) {
  make();
  initialise();
  sdk().load("video-placement", journal);
  advance(clock, *networks, 0.6);
  sdk().show("video-placement", journal);
  networks->pump();
  EXPECT_TRUE(networks->screen().click());
  networks->pump();
  EXPECT_EQ(journal->lines.back(), "click video-placement");
}

}  // namespace
