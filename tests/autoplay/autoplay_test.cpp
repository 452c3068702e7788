// The autoplay: from a fresh profile it plays all eight missions through
// the menu, the shop and the missions' own rules, and the profile it leaves
// adds up; it starts at the highest unlocked mission, even below the list's
// fold; and a mission it cannot win is retried until it gives up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/console.h"
#include "content/content.h"
#include "platform/engine/settings_store.h"
#include "profile/profile_keys.h"
#include "support/headless_game.h"
#include "support/temp_folder.h"
#include "support/text_file.h"

namespace {

namespace fs = std::filesystem;

using test::read_file;

struct GameRun {
  int code = -1;
  std::string out;
};

// One progress line of the autoplay.
struct Attempt {
  int mission = 0;
  std::string result;
  int kills = 0;
};

std::vector<Attempt> attempts(const std::string& out) {
  static const std::regex line(R"(mission (\d): (\w+) kills = (\d+) shots = \d+ hits taken = \d+ cash = \d+ time = \S+)");
  std::vector<Attempt> found;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    found.push_back({std::stoi((*it)[1]), (*it)[2], std::stoi((*it)[3])});
  return found;
}

// The shop's prices, as the menu scene's data gives them.
std::vector<int> weapon_prices() {
  const std::string menu = read_file(content::data_dir() / "scenes" / "menu.json");
  std::smatch list;
  EXPECT_TRUE(std::regex_search(menu, list, std::regex(R"("vehiclePrices"\s*:\s*\[([^\]]*)\])")));
  std::vector<int> prices;
  const std::string text = list[1];
  static const std::regex number(R"re("(\d+)")re");
  for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
    prices.push_back(std::stoi((*it)[1]));
  return prices;
}

class AutoplayTest : public test::TempFolderTest {
 protected:
  app::RunOptions options() const { return test::headless_options(dir / "profile"); }

  // The autoplay's progress lines and the game's messages, as one text.
  static GameRun run(const app::RunOptions& o, const std::string& script = {}) {
    const test::HeadlessRun r = test::run_headless(o, script);
    return {r.code, r.out + r.err};
  }

  GameRun autoplay(int until = 8, int tries = 40) const {
    app::RunOptions o = options();
    o.autoplay = true;
    o.until = until;
    o.attempts = tries;
    return run(o);
  }

  std::unique_ptr<engine::SettingsStore> profile() const {
    return engine::SettingsStore::open(dir / "profile" / std::string(engine::settings_file_name), {});
  }
};

TEST_F(AutoplayTest, AFreshProfileClearsAllEightMissionsAndTheCashAddsUp) {
  const GameRun r = autoplay();
  EXPECT_EQ(r.code, app::exit_ok) << r.out;
  EXPECT_NE(r.out.find("autoplay: all missions cleared"), std::string::npos) << r.out;

  auto store = profile();
  EXPECT_EQ(profile::read(*store, profile::LockLevel), 8);
  for (const profile::FlagKey& flag : profile::kFirstClear) EXPECT_TRUE(profile::present(*store, flag)) << flag.name;

  // The reward, 5 for every kill of a cleared run (the cleared dialog
  // shows what was paid for), less the price of every weapon bought.
  int expected = 25;
  int cleared = 0;
  for (const Attempt& a : attempts(r.out)) {
    // A player stuck against cover with a soldier left out of sight
    // would stand there until the attempt is abandoned.
    EXPECT_NE(a.result, "timeout") << "mission " << a.mission << "\n" << r.out;
    if (a.result != "cleared") continue;
    expected += 5 * a.kills;
    EXPECT_EQ(a.mission, ++cleared) << "the missions clear in order\n" << r.out;
  }
  EXPECT_EQ(cleared, 8) << r.out;
  const std::vector<int> prices = weapon_prices();
  ASSERT_EQ(prices.size(), std::size_t(profile::kWeaponCount));
  for (int k = 0; k < profile::kWeaponCount; ++k)
    if (profile::read(*store, profile::kGunlock[std::size_t(k)]) == profile::owned_value(k)) {
      expected -= prices[std::size_t(k)];
      EXPECT_NE(r.out.find("shop: bought weapon " + std::to_string(k) + " for "), std::string::npos) << r.out;
    }
  EXPECT_EQ(profile::read(*store, profile::Cash), expected) << r.out;

  const std::string log = read_file(dir / "profile" / "longshot.log");
  EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
  EXPECT_EQ(log.find("[critical]"), std::string::npos) << log;
}

TEST_F(AutoplayTest, ItStartsAtTheHighestUnlockedMissionEvenBelowTheFold) {
  // "LockLevel" m unlocks the missions up to m + 1; the ones below are
  // marked cleared so that the run ends with the mission it starts.
  for (int unlocked : {4, 8}) {
    SCOPED_TRACE(unlocked);
    fs::remove_all(dir / "profile");
    app::RunOptions o = options();
    o.script = "-";
    std::string setup = "pref set-int FirstTime 1\npref set-int LockLevel " + std::to_string(unlocked - 1) + "\n";
    for (int m = 1; m < unlocked; ++m)
      setup += std::string("pref set-int ") + profile::kFirstClear[std::size_t(m - 1)].name + " 1\n";
    run(o, setup);
    const GameRun r = autoplay(unlocked);
    const std::vector<Attempt> played = attempts(r.out);
    ASSERT_FALSE(played.empty()) << r.out;
    EXPECT_EQ(played.front().mission, unlocked) << r.out;
    EXPECT_EQ(r.code, app::exit_ok) << r.out;
  }
}

// In a copy of the game's data, mission 1's soldiers and drum cannot be
// destroyed and the soldiers kill with one shot from anywhere: the
// autoplay loses, retries with
// `restart`, and gives up after its attempts with a message and exit 2.
TEST_F(AutoplayTest, AMissionItCannotWinIsRetriedUntilItGivesUp) {
  const fs::path data = dir / "data";
  fs::copy(content::data_dir(), data, fs::copy_options::recursive);
  const fs::path level = data / "levels" / "mission1.json";
  std::string text = read_file(level);
  for (const auto& [from, to] : {std::pair<std::string, std::string>{R"("hitPoints": \d+)", R"("hitPoints": 1000000)"},
                                 {R"("damage": \d+)", R"("damage": 1000)"},
                                 {R"("inaccuracy": \d+)", R"("inaccuracy": 0)"},
                                 {R"("(listen|shoot|attack)Range": \d+)", R"("$1Range": 200)"}})
    text = std::regex_replace(text, std::regex(from), to);
  std::ofstream(level, std::ios::binary) << text;

  const std::string saved = content::data_dir().string();
  setenv("LONGSHOT_DATA_DIR", data.c_str(), 1);
  const GameRun r = autoplay(1, 3);
  setenv("LONGSHOT_DATA_DIR", saved.c_str(), 1);

  EXPECT_EQ(r.code, app::exit_failed) << r.out;
  const std::vector<Attempt> played = attempts(r.out);
  ASSERT_EQ(played.size(), 3u) << r.out;
  for (const Attempt& a : played) {
    EXPECT_EQ(a.mission, 1);
    EXPECT_EQ(a.result, "lost") << r.out;
  }
  EXPECT_NE(r.out.find("autoplay: gave up: mission 1 not cleared after 3 attempts"), std::string::npos) << r.out;
  EXPECT_EQ(profile::read(*profile(), profile::Cash), 25);
}

}  // namespace
