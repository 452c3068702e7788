// Scenario scripts of the mission start: from the tap on a mission entry
// through the cutscenes to the mission scene's load, on the real menu scene
// (tests/mission_start/scripts/NAME.txt with NAME.expected).
#include "support/script_scenario.h"

namespace {

const std::filesystem::path kScripts =
    std::filesystem::path(LONGSHOT_SOURCE_DIR) / "tests" / "mission_start" / "scripts";

class MissionStartScript : public ::testing::TestWithParam<std::string> {};

TEST_P(MissionStartScript, AnswersAsExpected) { test::expect_script_answers(kScripts, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scripts, MissionStartScript, ::testing::ValuesIn(test::script_names(kScripts)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
