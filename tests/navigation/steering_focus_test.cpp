// Large crowds steered by distance to the main camera: near agents move in
// every frame, far ones in turns, and both still arrive.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/engine_types.h"
#include "platform/navigation/nav_agent.h"
#include "platform/physics/physics_world.h"

using namespace engine;

namespace {

// A 200 m floor, a main camera at the west end, and a column of agents from
// near the camera to the far east end, each walking 6 m north.
class Crowd : public ::testing::Test {
 protected:
  static constexpr int kAgents = 20;

  void SetUp() override {
    register_engine_types();
    register_physics_types();
    register_navigation_types();
    world = std::make_unique<World>();
    world->log().set_echo(false);
    world->scenes().register_scene(0, "Field", [](World& w, Scene&) {
      GameObject& floor = w.create_object("Floor");
      floor.transform().set_position({0, -0.5f, 0});
      floor.add_component<BoxCollider>().size = {200, 1, 200};
      GameObject& camera = w.create_object("Main Camera");
      camera.set_tag("MainCamera");
      camera.transform().set_position({-90, 2, 0});
      camera.add_component<Camera>();
      for (int i = 0; i < kAgents; ++i) {
        GameObject& o = w.create_object("A" + std::to_string(i));
        o.transform().set_position({-88.0f + 9 * float(i), 0, -3});
        o.add_component<NavMeshAgent>().speed = 2;
      }
    });
    world->service<NavigationWorld>().focus_steering_above = 10;
    world->scenes().load_now(0);
    world->step();
    agents = world->find_components<NavMeshAgent>();
    for (NavMeshAgent* a : agents) a->set_destination(a->transform().position() + Vector3{0, 0, 6});
  }

  std::unique_ptr<World> world;
  std::vector<NavMeshAgent*> agents;
};

TEST_F(Crowd, NearAgentsMoveEveryFrameFarOnesInTurnsAndAllArrive) {
  world->run_frames(10);  // paths found, everyone under way
  std::vector<int> moved(agents.size(), 0);
  for (int f = 0; f < 80; ++f) {
    std::vector<Vector3> before;
    for (NavMeshAgent* a : agents) before.push_back(a->transform().position());
    world->step();
    for (size_t i = 0; i < agents.size(); ++i) moved[i] += agents[i]->transform().position() != before[i];
  }
  for (size_t i = 0; i < agents.size(); ++i) {
    SCOPED_TRACE(agents[i]->name());
    const float from_camera = std::fabs(agents[i]->transform().position().x + 90);
    if (from_camera < 25) {
      EXPECT_EQ(moved[i], 80);
    } else if (from_camera > 35) {
      EXPECT_EQ(moved[i], 10) << "one frame in eight";
    }
  }
  world->run_seconds(5);
  for (NavMeshAgent* a : agents) EXPECT_LT(a->remaining_distance(), 0.5f) << a->name();
}

}  // namespace
