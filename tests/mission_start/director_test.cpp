// The cutscene director on the real menu scene, where a script cannot look:
// the loading text, a cutscene that is not skippable, and a scene that gives
// the director too few skip buttons.
#include "menu/menu_fixture.h"
#include "missions/cutscene_manager.h"
#include "platform/cutscene/cutscene.h"

namespace {

using cutscene::Cutscene;
using missions::CutScene_Manager;

class Director : public test::MenuScene {
 protected:
  // Taps mission entry `mission` and runs past the 2 s hand-over.
  void start_mission(int mission) {
    start([](engine::SettingsStore& s) {
      s.set_int("FirstTime", 1);
      s.set_int("LockLevel", 8);
    });
    click("Canvas/MainMenu/PlayButton");
    click("Canvas/LevelSelection/EntriesView/Entries/Mission" + std::to_string(mission));
    world->run_seconds(2.1);
  }
  CutScene_Manager& director() { return CutScene_Manager::Instance(); }
};

TEST_F(Director, TheLoadingTextAppearsWithTheHandOver) {
  start_mission(4);
  EXPECT_FALSE(director().loading_text->enabled());
  click("Canvas/Loading/SkipButtons/Skip4");
  EXPECT_TRUE(director().loading_text->enabled());
  EXPECT_EQ(world->scenes().async_load()->build_index, 1);
  EXPECT_FALSE(logged_errors()) << log_text();
}

TEST_F(Director, AnIntroThatIsNotSkippableStaysPausedWhereItStopped) {
  start_mission(1);
  Cutscene& intro = *director().StartScene;
  auto fixed = std::make_shared<cutscene::Timeline>(*intro.timeline);
  fixed->skippable = false;
  intro.timeline = fixed;
  world->run_seconds(3);
  const float at = intro.running_time();
  click("Canvas/Loading/SkipButtons/Skip0");
  EXPECT_EQ(intro.state(), Cutscene::State::paused);
  EXPECT_EQ(intro.running_time(), at);
  EXPECT_EQ(director().Level1Scene->state(), Cutscene::State::playing);
  world->run_seconds(1);
  EXPECT_EQ(intro.running_time(), at);
}

TEST_F(Director, ASceneWithTooFewSkipButtonsIsReportedNotReadPastItsEnd) {
  start_mission(2);
  director().SkipButtons.resize(2);
  director().send_message("PlayLevel8");  // as a button would call it
  EXPECT_TRUE(world->log().contains("CutScene_Manager.SkipButtons has no element 8 (it has 2, needs 9)")) << log_text();
  EXPECT_EQ(world->scenes().active_index(), 0);
}

}  // namespace
