// The firing range from its scene file, driven by a console script: the
// rifle kills the soldier, the pistol sets off the drum.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/console.h"
#include "kit/kit_fixture.h"
#include "platform/engine/scene_data.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FiringRange, AScriptKillsTheSoldierAndBlowsUpTheDrum) {
  kit_test::register_all_types();
  engine::World world;
  world.log().set_echo(false);
  std::string error;
  world.scenes().register_scene(0, "FiringRange", [&error](engine::World& w, engine::Scene& s) {
    engine::load_scene_file(w, s, FIRING_RANGE_DIR "/firing_range.json", &error);
  });
  ASSERT_TRUE(world.scenes().load_now(0));
  ASSERT_EQ(error, "");

  app::Console console(world);
  std::ifstream script(FIRING_RANGE_DIR "/firing_range.txt");
  ASSERT_TRUE(script.good());
  std::ostringstream answers;
  EXPECT_EQ(console.run_script(script, answers, true), app::exit_ok);
  EXPECT_EQ(answers.str(), read_file(FIRING_RANGE_DIR "/firing_range.expected"));
}

}  // namespace
