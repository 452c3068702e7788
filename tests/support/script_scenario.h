#pragma once
// Scenario scripts over the real scenes: each scripts/NAME.txt of a test
// folder drives the game through the console from a fresh profile on disk,
// starting in the menu scene, and its answers must match scripts/NAME.expected
// line for line. A run that differs leaves its answers in NAME.actual in the
// working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/console.h"
#include "content/content.h"
#include "platform/engine/engine.h"

namespace test {

inline std::vector<std::string> script_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs folder/NAME.txt on a fresh profile in the menu scene and compares.
inline void expect_script_answers(const std::filesystem::path& folder, const std::string& name) {
  const auto profile =
      std::filesystem::temp_directory_path() / ("longshot_script_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(profile);
  std::string answers;
  {
    engine::WorldOptions options;
    options.profile_dir = profile;
    engine::World world(options);
    world.log().set_echo(false);
    content::install(world);
    ASSERT_TRUE(world.scenes().load_now(0));
    app::Console console(world);
    std::ifstream in(folder / (name + ".txt"));
    std::ostringstream out;
    console.run_script(in, out, false);
    answers = out.str();
  }
  std::filesystem::remove_all(profile);
  const std::string expected = read_text(folder / (name + ".expected"));
  if (answers != expected) std::ofstream(name + ".actual") << answers;
  EXPECT_EQ(answers, expected);
}

}  // namespace test
