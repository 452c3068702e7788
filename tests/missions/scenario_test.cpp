// Scenario scripts of the mission scene (tests/missions/scripts/NAME.txt with
// NAME.expected), each on a fresh profile. A script sets the profile it
// needs ("LevelLoad" ...) and then loads the mission scene, or starts from
// the menu.
#include "missions/game_controller.h"
#include "progression/gamemanager.h"
#include "support/script_scenario.h"

namespace {

const std::filesystem::path kScripts = std::filesystem::path(LONGSHOT_SOURCE_DIR) / "tests" / "missions" / "scripts";

class MissionScript : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    missions::GameController::levelCount = 0;  // a fresh application
    progression::Gamemanager::isLevel = false;
  }
};

TEST_P(MissionScript, AnswersAsExpected) { test::expect_script_answers(kScripts, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scripts, MissionScript, ::testing::ValuesIn(test::script_names(kScripts)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
