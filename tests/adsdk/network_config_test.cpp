/*
 * Checks how network settings are read from JSON, how faults in them are reported, and how the
 * console command changes them on running networks. The parsers take a JsonCheck that gathers
 * problems while parsing goes on, so a test parses first and then inspects both the problem list
 * and the resulting config. The command tests pass words to AdNetworks, in the order network,
 * knob, format and value for a format's settings, and then read the live config to see what
 * changed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/adsdk/ad_networks.h"
#include "platform/adsdk/json_check.h"
#include "platform/files/json_text.h"
#include "sdk_fixture.h"

namespace {

using namespace adsdk;

TEST(NetworkConfig, DefaultsServeEveryFormat) {
  // Built by default construction, so these are the values that apply when nothing has been read
  // from JSON.
  DisplayNetworkConfig display;
  VideoNetworkConfig video;
  for (const auto& format : display.formats) {
    EXPECT_EQ(format.fill_rate, 1.0);
    EXPECT_FALSE(format.show_fails);
  }
  for (const auto& format : video.formats) {
    EXPECT_EQ(format.fill_rate, 1.0);
    EXPECT_FALSE(format.show_fails);
  }
  EXPECT_FALSE(video.init_fails);
  EXPECT_FALSE(display.inspector_fails);
}

TEST(NetworkConfig, ReadsEveryKnobOfAFormat) {
  JsonCheck check("ads.json");
  auto json = platform::parse_json(R"({"formats": {"rewardedVideo": {"fillRate": 0.25, "loadLatency": 2,
      "failureCode": "TIMEOUT", "failureMessage": "slow", "showSeconds": 9, "showFails": true,
      "outcome": "unknown"}}, "placements": {"P": "rewardedVideo"}})");
  VideoNetworkConfig config = parse_video_network(json, "/networks/video", check);
  // The message is evaluated only if the check fails, when the list has an entry. On success
  // front() would read an empty vector.
  EXPECT_TRUE(check.ok()) << check.problems().front();
  const VideoFormatSettings& s = config.format(VideoFormat::RewardedVideo);
  EXPECT_EQ(s.fill_rate, 0.25);
  EXPECT_EQ(s.load_latency, 2.0);
  EXPECT_EQ(s.failure_code, VideoLoadError::Timeout);
  EXPECT_EQ(s.failure_message, "slow");
  EXPECT_EQ(s.show_seconds, 9.0);
  EXPECT_TRUE(s.show_fails);
  EXPECT_EQ(s.outcome, Outcome::Unknown);
  EXPECT_EQ(config.format_of("P"), VideoFormat::RewardedVideo);
  // A placement missing from the table counts as a plain video and not as an error.
  EXPECT_EQ(config.format_of("unlisted"), VideoFormat::Video);
}

struct ProblemCase {
  const char* name;
  const char* json;
  const char* problem;
};

void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

class DisplayNetworkProblem : public ::testing::TestWithParam<ProblemCase> {};

// Each problem names the file, the place in it and what was expected, and
// the value concerned keeps its default.
TEST_P(DisplayNetworkProblem, IsReportedWithFilePathAndExpectation) {
  const ProblemCase& c = GetParam();
  JsonCheck check("data/ads.json");
  DisplayNetworkConfig config = parse_display_network(platform::parse_json(c.json), "/networks/display", check);
  ASSERT_EQ(check.problems().size(), 1u);
  EXPECT_EQ(check.problems()[0], c.problem);
  // In the two fill rate cases this shows that the refused value was not stored; in the others,
  // that a fault elsewhere leaves this setting alone.
  EXPECT_EQ(config.format(DisplayFormat::Interstitial).fill_rate, 1.0);
}

// The whole text is compared, including the lists of known keys, so adding a format or a knob can
// change the misspelt cases too. A path is the prefix given to the parser plus the keys below it:
// /networks/display, then /formats/interstitial/fillRate.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayNetworkProblem,
    ::testing::Values(
        ProblemCase{"fill_above_one", R"({"formats": {"interstitial": {"fillRate": 1.5}}})",
                    "data/ads.json: /networks/display/formats/interstitial/fillRate: expected a number from 0 to 1, "
                    "found 1.5"},
        ProblemCase{"fill_as_text", R"({"formats": {"interstitial": {"fillRate": "half"}}})",
                    "data/ads.json: /networks/display/formats/interstitial/fillRate: expected a number from 0 to 1, "
                    "found \"half\""},
        ProblemCase{"negative_latency", R"({"formats": {"appOpen": {"loadLatency": -1}}})",
                    "data/ads.json: /networks/display/formats/appOpen/loadLatency: expected a number of seconds "
                    "from 0 to 3600, found -1"},
        ProblemCase{"fractional_code", R"({"formats": {"banner": {"failureCode": 2.5}}})",
                    "data/ads.json: /networks/display/formats/banner/failureCode: expected an error code (an integer "
                    "on the display network, a name such as NO_FILL on the video network), found 2.5"},
        ProblemCase{"unknown_outcome_on_display", R"({"formats": {"rewarded": {"outcome": "unknown"}}})",
                    "data/ads.json: /networks/display/formats/rewarded/outcome: expected completed, skipped or "
                    "unknown (unknown on the video network only), found \"unknown\""},
        ProblemCase{"misspelt_format", R"({"formats": {"interstitials": {}}})",
                    "data/ads.json: /networks/display/formats/interstitials: expected no such key (known keys: "
                    "banner, interstitial, rewarded, rewardedInterstitial, appOpen)"},
        ProblemCase{"misspelt_knob", R"({"formats": {"interstitial": {"fill": 0}}})",
                    "data/ads.json: /networks/display/formats/interstitial/fill: expected no such key (known keys: "
                    "fillRate, loadLatency, failureCode, failureMessage, showSeconds, showFails, outcome)"},
        ProblemCase{"paid_value_text", R"({"paidValue": "lots"})",
                    "data/ads.json: /networks/display/paidValue: expected a whole number of micros, 0 or more, found "
                    "\"lots\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonCheck, SyntaxErrorNamesLineAndColumn) {
  JsonCheck check("data/ads.json");
  // The text goes wrong at tru, on its third line. The column number is left out of the
  // comparison, so the test does not depend on where in the word the parser gives up.
  EXPECT_FALSE(parse_json("{\n  \"display\": {\n    \"debug\": tru\n  }\n}", check));
  ASSERT_EQ(check.problems().size(), 1u);
  // rfind with position 0 can match only at the start, so this is a starts-with test.
  EXPECT_EQ(check.problems()[0].rfind("data/ads.json: line 3 column ", 0), 0u) << check.problems()[0];
  EXPECT_NE(check.problems()[0].find("expected valid JSON"), std::string::npos);
}

TEST(JsonCheck, MissingFileIsReported) {
  JsonCheck check("no/such/ads.json");
  EXPECT_FALSE(read_json_file("no/such/ads.json", check));
  EXPECT_EQ(check.problems(), std::vector<std::string>{"no/such/ads.json: /: expected a readable file (no such file)"});
}

TEST(JsonCheck, AFileThatIsAPipeIsReportedWithoutWaiting) {
  // The process id keeps simultaneous runs apart, and the remove clears a leftover of the same
  // name, which would make mkfifo fail.
  const auto fifo = std::filesystem::temp_directory_path() / ("longshot_ads_fifo_" + std::to_string(::getpid()));
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  JsonCheck check(fifo.string());
  // Opening a pipe for reading normally blocks until a writer appears, and there is none here. The
  // file type has to be looked at before a blocking open, or the test would hang instead of
  // failing.
  EXPECT_FALSE(read_json_file(fifo.string(), check));
  EXPECT_EQ(check.problems(),
            std::vector<std::string>{fifo.string() + ": /: expected a readable file (is a pipe, not a regular file)"});
  std::filesystem::remove(fifo);
}

// ---- the adnet console command ----------------------------------------------

class AdnetCommand : public ::testing::Test {
 protected:
  // Declared before networks, whose initialiser calls clock.function(). In the other order that
  // call would reach a clock not yet constructed.
  adtest::ManualClock clock;
  AdNetworks networks{adtest::quick_display(), adtest::quick_video(), [this] {
                        AdNetworksOptions o;
                        o.clock = clock.function();
                        return o;
                      }()};

  CommandResult run(std::vector<std::string> words) { return networks.command(words); }
};

TEST_F(AdnetCommand, ChangesOneKnobOfOneFormatOrOfAll) {
  EXPECT_TRUE(run({"display", "fill", "interstitial", "0"}).ok);
  EXPECT_EQ(networks.display().config().format(DisplayFormat::Interstitial).fill_rate, 0.0);
  // Naming one format leaves its neighbours unchanged, whereas the word all, used below, reaches
  // each of them.
  EXPECT_EQ(networks.display().config().format(DisplayFormat::Rewarded).fill_rate, 1.0);

  EXPECT_TRUE(run({"video", "fail-show", "rewardedVideo", "1"}).ok);
  EXPECT_TRUE(networks.video().config().format(VideoFormat::RewardedVideo).show_fails);

  EXPECT_TRUE(run({"display", "latency", "all", "3"}).ok);
  for (const auto& format : networks.display().config().formats) EXPECT_EQ(format.load_latency, 3.0);

  // The words after the format are joined with single spaces, so a message needs no quoting.
  EXPECT_TRUE(run({"display", "message", "banner", "Out", "of", "ads."}).ok);
  EXPECT_EQ(networks.display().config().format(DisplayFormat::Banner).failure_message, "Out of ads.");

  EXPECT_TRUE(run({"video", "code", "video", "INTERNAL_ERROR"}).ok);
  EXPECT_EQ(networks.video().config().format(VideoFormat::Video).failure_code, VideoLoadError::InternalError);

  // This knob belongs to the whole network, so no format is named. The switches in this test are
  // given as 1, on and true, and all three are accepted.
  EXPECT_TRUE(run({"video", "init-fails", "on"}).ok);
  EXPECT_TRUE(networks.video().config().init_fails);
  EXPECT_TRUE(run({"display", "inspector-fails", "true"}).ok);
  EXPECT_TRUE(networks.display().config().inspector_fails);
}

TEST_F(AdnetCommand, BadInputIsRefusedWithAReasonAndChangesNothing) {
  // The rows cover values out of range or of the wrong type, unknown names, a missing value, and
  // input that fits only the other network: NO_FILL is a video code while display codes are
  // integers, and the outcome unknown exists for video alone.
  const std::vector<std::vector<std::string>> bad = {
      {"display", "fill", "interstitial", "2"},
      {"display", "fill", "interstitial", "lots"},
      {"display", "fill", "popup", "0"},
      {"video", "code", "video", "NOT_A_CODE"},
      {"display", "code", "all", "NO_FILL"},
      {"display", "outcome", "rewarded", "unknown"},
      {"display", "fail-show", "interstitial", "maybe"},
      {"display", "fill", "interstitial"},
      {"radio", "fill", "all", "0"},
      {"video", "volume", "all", "1"},
  };
  for (const auto& words : bad) {
    std::string line;
    for (const auto& w : words) line += w + " ";
    SCOPED_TRACE(line);
    CommandResult result = run(words);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text.rfind("adnet: ", 0), 0u);
  }
  // Rows above aimed at both of these settings and were refused, so each must still hold its
  // starting value.
  EXPECT_EQ(networks.display().config().format(DisplayFormat::Interstitial).fill_rate, 1.0);
  EXPECT_EQ(networks.video().config().format(VideoFormat::Video).failure_code, VideoLoadError::NoFill);
}

TEST_F(AdnetCommand, StatusDescribesBothNetworksAndTheScreen) {
  // A value other than the starting one shows that the status reads the live config.
  run({"display", "fill", "appOpen", "0.5"});
  std::string status = run({"status"}).text;
  EXPECT_NE(status.find("appOpen: fill 0.5"), std::string::npos) << status;
  EXPECT_NE(status.find("placement rewarded-placement: rewardedVideo"), std::string::npos) << status;
  EXPECT_NE(status.find("screen: no full-screen ad"), std::string::npos) << status;
}

TEST_F(AdnetCommand, CloseAndClickNeedSomethingOnScreen) {
  EXPECT_FALSE(run({"close"}).ok);
  EXPECT_FALSE(run({"click"}).ok);
  bool closed = false;
  // Claims the screen directly, without loading an ad. closed is checked right after the command
  // with no pump between, so the callback has to run within the command itself.
  networks.screen().claim({}, false, [&] { closed = true; }, {});
  EXPECT_TRUE(run({"close"}).ok);
  EXPECT_TRUE(closed);
}

}  // namespace
