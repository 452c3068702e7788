/*
 * Checks how the ad settings are read from JSON and how a world uses them. Text is parsed into an
 * AdsSettings while a JsonCheck collects the problems, so the tests look at the values that result
 * and at the exact wording of the first problem. The last tests put settings into a world and
 * check that each promotion handler opens its own link, that a faulty file still gives usable
 * settings, and that the ad components sit on the scene's own object. The shipped data file is
 * tested too, so editing it can make these tests fail.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ads/ads_settings.h"
#include "ads/local_ad_manager.h"
#include "ads_fixture.h"
#include "platform/files/json_text.h"

namespace {

std::string data_dir() {
  // The environment variable wins over the source tree path built in at compile time. A variable
  // that is set but empty still counts as set, and the files are then looked for directly under
  // the root directory.
  const char* dir = std::getenv("LONGSHOT_DATA_DIR");
  return dir ? dir : LONGSHOT_SOURCE_DIR "/data";
}

// The game's other links, as the configuration's links file has them.
ads::NamedLinks game_links() {
  // Problems found here stay in this local check. A links file that cannot be read gives an empty
  // map, which the caller notices by the absence of storePageLink.
  adsdk::JsonCheck check("links.json");
  auto root = adsdk::read_json_file(data_dir() + "/config/links.json", check);
  ads::NamedLinks links;
  if (root && root->is_object())
    for (auto it = root->begin(); it != root->end(); ++it)
      if (it->is_string()) links[it.key()] = it->get<std::string>();
  return links;
}

TEST(AdsSettingsFile, ShippedFileLoadsCleanlyWithTheGivenDefaults) {
  adsdk::JsonCheck check("data/ads.json");
  // Read first, because a promotion slot in the ads file may name one of these links instead of
  // spelling it out.
  const ads::NamedLinks links = game_links();
  ads::AdsSettings s = ads::load_ads_settings(data_dir() + "/ads.json", check, links);
  ASSERT_TRUE(check.ok()) << check.problems().front();
  // Fatal because links.at() below would throw without this entry.
  ASSERT_TRUE(links.count("storePageLink"));
  EXPECT_EQ(s.video.videoAdId, "Interstitial_Android");
  EXPECT_EQ(s.video.rewardedVideoAdId, "Rewarded_Android");
  // Identifiers in the shipped file are only required to be filled in, so they can be replaced
  // without touching this test.
  EXPECT_FALSE(s.display.ids.interstitial.empty());
  EXPECT_FALSE(s.display.testAdUnitIds.appOpen.empty());
  EXPECT_FALSE(s.display.adRequestKeyword.empty());
  EXPECT_FALSE(s.video.appId.empty());
  // Fatal because the next line reads the second entry, the one that must be a 32 character device
  // id.
  ASSERT_EQ(s.display.testDeviceIds.size(), 2u);
  EXPECT_EQ(s.display.testDeviceIds[1].size(), 32u);
  for (const auto& link : s.crossPromoLinks) EXPECT_TRUE(engine::Application::is_safe_web_link(link)) << link;
  // List positions count from 0 while the handlers count from 1, so position 0 belongs to
  // OpenPromoLink1 and position 6 to OpenPromoLink7. These four positions must resolve to the
  // shared links.
  EXPECT_EQ(s.crossPromoLinks[0], s.links.promoLinkB);
  EXPECT_EQ(s.crossPromoLinks[6], links.at("storePageLink"));
  EXPECT_EQ(s.crossPromoLinks[14], s.links.promoLinkA);
  EXPECT_EQ(s.crossPromoLinks[19], s.links.promoLinkC);
  // The simulated network must recognise the placement id that the controller will ask it for.
  EXPECT_EQ(s.videoNetwork.format_of(s.video.rewardedVideoAdId), adsdk::VideoFormat::RewardedVideo);
  // As shipped, no simulated display format is set to refuse loads.
  for (const auto& format : s.displayNetwork.formats) EXPECT_EQ(format.fill_rate, 1.0);
}

// A key left out takes its default: the video placement ids the video
// controller starts with, empty ids and switches off for the rest.
TEST(AdsSettingsFile, KeysLeftOutTakeTheirDefaults) {
  // Three ways of leaving keys out: no sections at all, empty sections, and a section holding one
  // unrelated key.
  for (const char* json : {R"({})", R"({"display": {}, "video": {}})", R"({"video": {"appId": "4900123"}})"}) {
    // Adds the JSON text to any failure inside the loop, which would otherwise not tell the three
    // inputs apart.
    SCOPED_TRACE(json);
    adsdk::JsonCheck check("data/ads.json");
    const ads::AdsSettings s = ads::parse_ads_settings(platform::parse_json(json), check);
    EXPECT_TRUE(check.ok());
    EXPECT_EQ(s.video.videoAdId, "Interstitial_Android");
    EXPECT_EQ(s.video.rewardedVideoAdId, "Rewarded_Android");
    EXPECT_FALSE(s.video.debug);
    EXPECT_FALSE(s.video.testMode);
    EXPECT_FALSE(s.display.test);
    EXPECT_FALSE(s.display.useAppOpenAd);
    EXPECT_TRUE(s.display.ids.interstitial.empty());
  }
}

// Holds bare pointers, so the texts must outlive the tests. Literals do, and so do the constants
// further down whose c_str() is used.
struct SettingsProblem {
  const char* name;
  const char* json;
  const char* problem;
};

void PrintTo(const SettingsProblem& c, std::ostream* os) { *os << c.name; }

class AdsSettingsProblem : public ::testing::TestWithParam<SettingsProblem> {};

// Only the first problem is compared; a row whose text causes more than one still passes if the
// first is right.
TEST_P(AdsSettingsProblem, IsReportedWithItsPlace) {
  const SettingsProblem& c = GetParam();
  adsdk::JsonCheck check("data/ads.json");
  // One outside link name is passed in, which is why the expected messages name storePageLink
  // beside the three promo links.
  ads::parse_ads_settings(platform::parse_json(c.json), check, {{"storePageLink", "https://s.example.com"}});
  ASSERT_FALSE(check.ok());
  EXPECT_EQ(check.problems()[0], c.problem);
}

TEST(AdsSettingsFile, DeepNestingIsRefusedBeforeItIsWalked) {
  // Reporting a value nested this deep once overflowed the stack.
  std::string text = "{\"display\": ";
  // The brackets balance, so the depth is the only thing wrong with the text: 100001 levels
  // against the 128 allowed.
  for (int i = 0; i < 100000; ++i) text += '[';
  for (int i = 0; i < 100000; ++i) text += ']';
  text += "}";
  adsdk::JsonCheck check("data/ads.json");
  // The parser itself gives no value, so the settings code never receives the nested one. The
  // problem is placed at the root, not at /display.
  EXPECT_FALSE(adsdk::parse_json(text, check).has_value());
  ASSERT_FALSE(check.ok());
  EXPECT_EQ(check.problems()[0], "data/ads.json: /: expected at most 128 levels of nesting");
}

// Builds a JSON list whose first entry is given and whose others are numbered links.
// promo_list("promoLinkB", 3) gives "promoLinkB", then the links ending in /1 and /2. The first
// entry is inserted without escaping, so it must contain no quotes.
std::string promo_list(const std::string& first, int count = ads::kCrossPromoSlots) {
  std::string list = "[\"" + first + "\"";
  for (int i = 1; i < count; ++i) list += ", \"https://promo.example.com/" + std::to_string(i) + "\"";
  return list + "]";
}

// A fragment without outer braces, so that each text below can join it to a list of its own.
const std::string kLinks =
    R"("links": {"promoLinkA": "https://a.example.com", "promoLinkB": "https://b.example.com",
       "promoLinkC": "https://c.example.com"})";
// One entry short of the 22 required.
const std::string kTooFew = "{" + kLinks + ", \"crossPromoLinks\": " + promo_list("promoLinkB", 21) + "}";
const std::string kUnsafe = "{" + kLinks + ", \"crossPromoLinks\": " + promo_list("javascript:alert(1)") + "}";
// A well-formed link, but position 0 must be the same as promoLinkB, so it is refused for
// differing and not for its form.
const std::string kNotShared =
    "{" + kLinks + ", \"crossPromoLinks\": " + promo_list("https://elsewhere.example.com") + "}";

// The messages are compared in full, so any change of wording in the reader has to be repeated
// here. Long values are cut short in the expected text, as in too_few_slots. The row with
// promoLinkZ has all 22 entries, so that the length is accepted and the unknown name is what gets
// reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdsSettingsProblem,
    ::testing::Values(
        SettingsProblem{"bool_as_text", R"({"display": {"test": "yes"}})",
                        "data/ads.json: /display/test: expected true or false, found \"yes\""},
        SettingsProblem{"id_as_number", R"({"video": {"videoAdId": 7}})",
                        "data/ads.json: /video/videoAdId: expected a string, found 7"},
        SettingsProblem{"rewarded_id_as_null", R"({"video": {"rewardedVideoAdId": null}})",
                        "data/ads.json: /video/rewardedVideoAdId: expected a string, found null"},
        SettingsProblem{"test_mode_as_number", R"({"video": {"testMode": 1}})",
                        "data/ads.json: /video/testMode: expected true or false, found 1"},
        SettingsProblem{"ids_as_a_list", R"({"display": {"testAdUnitIds": ["a"]}})",
                        "data/ads.json: /display/testAdUnitIds: expected an object of ad unit ids, found [\"a\"]"},
        SettingsProblem{"keyword_as_object", R"({"display": {"adRequestKeyword": {}}})",
                        "data/ads.json: /display/adRequestKeyword: expected a string, found {}"},
        SettingsProblem{"one_test_device", R"({"display": {"testDeviceIds": ["SIMULATOR"]}})",
                        "data/ads.json: /display/testDeviceIds: expected two test device ids: the simulator "
                        "marker, then a device id, found [\"SIMULATOR\"]"},
        SettingsProblem{"short_device_id", R"({"display": {"testDeviceIds": ["SIMULATOR", "ABC"]}})",
                        "data/ads.json: /display/testDeviceIds/1: expected a device id of 32 hexadecimal digits, "
                        "found \"ABC\""},
        SettingsProblem{"link_without_scheme", R"({"links": {"promoLinkA": "store.example.com"}})",
                        "data/ads.json: /links/promoLinkA: expected an http or https link, found "
                        "\"store.example.com\""},
        SettingsProblem{"too_few_slots", kTooFew.c_str(),
                        "data/ads.json: /crossPromoLinks: expected a list of 22 links, found "
                        "[\"promoLinkB\",\"https://promo.example.com..."},
        SettingsProblem{"unsafe_slot", kUnsafe.c_str(),
                        "data/ads.json: /crossPromoLinks/0: expected an http or https link, or the name of one "
                        "(promoLinkA, promoLinkB, promoLinkC, storePageLink...), found \"javascript:alert(1)\""},
        SettingsProblem{"shared_slot_differs", kNotShared.c_str(),
                        "data/ads.json: /crossPromoLinks/0: expected the same link as promoLinkB (write "
                        "\"promoLinkB\"), found \"https://elsewhere.example.com\""},
        SettingsProblem{"slot_names_an_unknown_link",
                        R"({"crossPromoLinks": ["promoLinkZ", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                            "", "", "", "", "", "", ""]})",
                        "data/ads.json: /crossPromoLinks/0: expected an http or https link, or the name of one "
                        "(promoLinkA, promoLinkB, promoLinkC, storePageLink...), found \"promoLinkZ\""},
        SettingsProblem{"unknown_section", R"({"adverts": {}})",
                        "data/ads.json: /adverts: expected no such key (known keys: display, video, links, "
                        "crossPromoLinks, networks)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CrossPromotion, EachHandlerOpensExactlyItsOwnSlotsLink) {
  adstest::AdsWorld ads;
  ads.frame();
  auto* promo = ads.world->find_component<ads::LocalAdManager>();
  ASSERT_TRUE(promo);
  const engine::TypeInfo& type = promo->type_info();
  for (int slot = 1; slot <= ads::kCrossPromoSlots; ++slot) {
    // Looking the handlers up by name lets one loop reach all of them, and it fails if one is not
    // registered in the type information.
    const engine::MethodInfo* handler = type.method("OpenPromoLink" + std::to_string(slot));
    ASSERT_TRUE(handler) << slot;
    handler->call(promo, {});
    // The test settings give slot n the link ending in /n, so a handler wired to a neighbouring
    // slot shows up at once.
    EXPECT_EQ(ads.world->app().last_url(), "https://promo.example.com/" + std::to_string(slot));
  }
  // Opening links must neither mark an ad as showing nor put one on the screen.
  EXPECT_FALSE(ads.facade().isAdShow);
  EXPECT_FALSE(ads.screen());
}

TEST(CrossPromotion, AnEmptySlotIsRefusedNotOpened) {
  ads::AdsSettings s = adstest::test_settings();
  // Position 4 is the link of OpenPromoLink5.
  s.crossPromoLinks[4].clear();
  adstest::AdsWorld ads(s);
  ads.world->find_component<ads::LocalAdManager>()->OpenPromoLink5();
  // The address stays empty because nothing was opened; the log line below shows that the call was
  // refused and not just lost.
  EXPECT_EQ(ads.world->app().last_url(), "");
  EXPECT_TRUE(ads.logged("Refused to open the link \"\": only http and https links are opened"));
}

}  // namespace

namespace {

TEST(AdsInstall, ProblemsInTheSettingsFileAreLoggedAndTheRestIsUsed) {
  // The process id keeps test processes that run at the same time from sharing one file.
  const auto path = std::filesystem::temp_directory_path() / ("ads_settings_" + std::to_string(::getpid()) + ".json");
  {
    // The inner block closes the stream, which writes the text out before the file is read.
    std::ofstream out(path);
    // One good key and one of the wrong type: the first must be taken over and the second must
    // fall back to its default, false.
    out << R"({"display": {"interstitialId": "from-file", "useAppOpenAd": "yes"}})";
  }
  engine::World world;
  ads::AdsService& service = ads::install_ads_from_file(world, path.string());
  // The file can go already, because the checks below use the settings held by the service.
  std::filesystem::remove(path);
  EXPECT_EQ(service.settings().display.ids.interstitial, "from-file");
  EXPECT_FALSE(service.settings().display.useAppOpenAd);
  // Only the end of the message is searched for, since its start depends on the temporary path.
  EXPECT_TRUE(world.log().contains(": /display/useAppOpenAd: expected true or false, found \"yes\""));
}

TEST(AdObjectPlacement, FillsTheScenesOwnHiddenAdObjectAndShowsIt) {
  adstest::AdsWorld ads;
  std::vector<engine::GameObject*> named;
  for (engine::GameObject* o : ads.world->all_objects())
    if (o->name() == "AdObject") named.push_back(o);
  // Exactly one: a second object of this name would mean that the ads were built beside the
  // scene's own object instead of on it.
  ASSERT_EQ(named.size(), 1u);
  EXPECT_TRUE(named[0]->active_self());
  // All four components must be on this same object.
  EXPECT_TRUE(named[0]->get_component<ads::AdManager>());
  EXPECT_TRUE(named[0]->get_component<ads::DisplayAdsController>());
  EXPECT_TRUE(named[0]->get_component<ads::VideoAdsController>());
  EXPECT_TRUE(named[0]->get_component<ads::LocalAdManager>());
}

}  // namespace
