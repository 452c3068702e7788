// Scenario scripts of the menu: tests/menu/scripts/NAME.txt with its
// NAME.expected answers (see support/script_scenario.h).
#include "support/script_scenario.h"

namespace {

const std::filesystem::path kScripts = std::filesystem::path(LONGSHOT_SOURCE_DIR) / "tests" / "menu" / "scripts";

class MenuScript : public ::testing::TestWithParam<std::string> {};

TEST_P(MenuScript, AnswersAsExpected) { test::expect_script_answers(kScripts, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scripts, MenuScript, ::testing::ValuesIn(test::script_names(kScripts)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
