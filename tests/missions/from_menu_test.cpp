// Every mission the way a player reaches it: tapped in the menu's mission
// list (unlocked by the mission before), its cutscene skipped (or waited out
// where it offers no skip button), the mission
// scene loaded with that mission, its soldiers killed, and the cleared
// dialog, the cash and "LockLevel" then.
#include <gtest/gtest.h>

#include "mission_fixture.h"
#include "platform/kit/character_damage.h"

namespace test {
namespace {

class FromTheMenu : public MissionScene, public ::testing::WithParamInterface<int> {};

TEST_P(FromTheMenu, TapSkipKillAndTheMissionIsCleared) {
  const int m = GetParam();
  const std::string n = std::to_string(m);
  world->prefs().set_int("FirstTime", 1);
  world->prefs().set_int("LockLevel", m - 1);
  ASSERT_TRUE(world->scenes().load_now(0));
  world->run_frames(1);
  EXPECT_EQ(run("click Canvas/MainMenu/PlayButton"), "ok");
  if (m >= 5) {
    EXPECT_EQ(run("slide Canvas/LevelSelection/LevelScrollbar 1"), "ok");  // the end of the list
  }
  EXPECT_EQ(run("click Canvas/LevelSelection/EntriesView/Entries/Mission" + n), "ok");
  wait(3);
  // Missions 7 and 8 offer no skip button: their cutscene's wait hands over.
  if (run("click Canvas/Loading/SkipButtons/Skip" + n) != "ok") wait(7);
  world->run_frames(8);
  ASSERT_EQ(world->scenes().active_index(), 1) << log_text();
  world->run_frames(2);
  EXPECT_EQ(lm().levelnum, m);
  const int soldiers = static_cast<int>(world->find_components<kit::CharacterDamage>().size());
  clear_mission(m);
  wait(2.5);
  EXPECT_TRUE(shown("Canvas/Level_ClearedDialodge"));
  EXPECT_EQ(pref("Cash"), 5 * soldiers);
  EXPECT_EQ(pref("LockLevel"), m);
}

INSTANTIATE_TEST_SUITE_P(Missions, FromTheMenu, ::testing::Range(2, 9),
                         [](const auto& info) { return "Mission" + std::to_string(info.param); });

}  // namespace
}  // namespace test
