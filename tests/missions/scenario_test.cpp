// Scenario scripts: each scripts/NAME.txt drives the real scenes through the
// console from a fresh profile on disk, starting with no scene loaded (a
// script sets what it needs, then loads), and its answers must match
// scripts/NAME.expected line for line. A run that differs leaves its answers
// in NAME.actual in the working folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/console.h"
#include "content/content.h"
#include "missions/game_controller.h"
#include "platform/engine/engine.h"
#include "progression/gamemanager.h"

namespace {

const std::filesystem::path kScripts = std::filesystem::path(LONGSHOT_SOURCE_DIR) / "tests" / "missions" / "scripts";

std::vector<std::string> script_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kScripts))
    if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class MissionScript : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    profile = std::filesystem::temp_directory_path() / ("longshot_mission_script_" + std::to_string(::getpid()));
    std::filesystem::remove_all(profile);
    missions::GameController::levelCount = 0;  // a fresh application
    progression::Gamemanager::isLevel = false;
  }
  void TearDown() override { std::filesystem::remove_all(profile); }
  std::filesystem::path profile;
};

TEST_P(MissionScript, AnswersAsExpected) {
  const std::string name = GetParam();
  std::string answers;
  {
    engine::WorldOptions options;
    options.profile_dir = profile;
    engine::World world(options);
    world.log().set_echo(false);
    content::install(world);
    app::Console console(world);
    console.set_script_dir(kScripts);
    std::ifstream in(kScripts / (name + ".txt"));
    std::ostringstream out;
    console.run_script(in, out, false);
    answers = out.str();
  }
  const std::string expected = read_file(kScripts / (name + ".expected"));
  if (answers != expected) std::ofstream(name + ".actual") << answers;
  EXPECT_EQ(answers, expected);
}

INSTANTIATE_TEST_SUITE_P(Scripts, MissionScript, ::testing::ValuesIn(script_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
