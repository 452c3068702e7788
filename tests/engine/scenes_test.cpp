// Scene loads, asynchronous progress, and objects that survive loads.
#include <gtest/gtest.h>

#include "fixture.h"

using namespace engine;

namespace {

// Checks when a scene load takes effect and what it leaves alive. Destructions are counted in a
// static that outlives a single world, so the test that reads the count resets it first. The tests
// start from a world with scene 0 loaded, request another load and then step, because the swap
// happens inside the step and not in the request.
class Marker : public Component {
 public:
  static inline int destroyed = 0;
  static void describe(TypeBuilder<Marker>&) {}
  void on_destroy() override { ++destroyed; }
};

struct ScenesTypes {
  ScenesTypes() { TypeRegistry::global().add<Marker>("Marker"); }
} scenes_types;

std::unique_ptr<World> two_scenes() {
  auto world = std::make_unique<World>();
  world->scenes().register_scene(0, "First", [](World& w, Scene&) { w.create_object("first").add_component<Marker>(); });
  world->scenes().register_scene(1, "Second", [](World& w, Scene&) { w.create_object("second"); });
  // Loads without a step, so callers start with First active.
  world->scenes().load_now(0);
  return world;
}

TEST(SceneLoad, ReplacesTheSceneAtTheEndOfTheFrame) {
  auto world = two_scenes();
  Marker::destroyed = 0;
  world->step();
  world->scenes().load(1);
  EXPECT_EQ(world->scenes().active_index(), 0);
  EXPECT_NE(world->find_object("first"), nullptr);
  world->step();
  EXPECT_EQ(world->scenes().active_index(), 1);
  EXPECT_EQ(world->find_object("first"), nullptr);
  EXPECT_NE(world->find_object("second"), nullptr);
  EXPECT_EQ(Marker::destroyed, 1);
}

TEST(SceneLoad, AsynchronousLoadReportsProgressThenReplaces) {
  auto world = two_scenes();
  world->scenes().set_async_frames(4);
  // Progress is sampled before each step: 0, 0.25, 0.5 and 0.75 over four frames. The fourth step
  // makes it 1, sets done and swaps the scene.
  auto op = world->scenes().load_async(1);
  std::vector<float> progress;
  while (!op->done) {
    EXPECT_EQ(world->scenes().active_index(), 0);
    progress.push_back(op->progress);
    world->step();
  }
  EXPECT_EQ(progress, (std::vector<float>{0, 0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(op->progress, 1.0f);
  EXPECT_EQ(world->scenes().active_index(), 1);
}

TEST(SceneLoad, UnknownIndexIsAnErrorAndKeepsTheScene) {
  auto world = two_scenes();
  world->scenes().load(7);
  auto op = world->scenes().load_async(8);
  world->step();
  // A failed load also ends as done, so a loop waiting on the operation does not hang.
  EXPECT_TRUE(op->done);
  EXPECT_EQ(world->scenes().active_index(), 0);
  EXPECT_TRUE(world->log().contains("Scene 7 is not in the build"));
  EXPECT_TRUE(world->log().contains("Scene 8 is not in the build"));
}

TEST(SceneLoad, SurvivingObjectsOutliveLoadsWithTheirChildren) {
  auto world = two_scenes();
  GameObject& keeper = world->create_object("keeper");
  world->create_object("kept child", &keeper.transform());
  world->dont_destroy_on_load(keeper);
  Ref<GameObject> ref(&keeper);
  world->scenes().load(1);
  world->step();
  // Returning to scene 0 runs its builder again: second is gone and a new first joins the two
  // survivors, which makes three.
  world->scenes().load(0);
  world->step();
  EXPECT_TRUE(ref);
  EXPECT_NE(world->find_object("keeper/kept child"), nullptr);
  EXPECT_EQ(world->find_all_with_tag("Untagged").size(), 3u);  // keeper, child, first
}

TEST(SceneLoad, TimeSinceLoadRestartsWithEachScene) {
  auto world = two_scenes();
  world->run_frames(60);
  EXPECT_NEAR(world->time().time_since_level_load(), 1.0, 1e-6);
  world->scenes().load(1);
  // The swap comes at the end of this step, so the new scene's clock reads 0 and not one frame.
  world->step();
  EXPECT_NEAR(world->time().time_since_level_load(), 0.0, 1e-6);
}

}  // namespace
