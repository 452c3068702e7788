// Navigation agents in small scenes: a floor with a wall, baked when the
// scene loads, agents walking it, an agent off the mesh, the cache file and
// bad input reported in the log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

#include "platform/engine/engine.h"
#include "platform/navigation/nav_agent.h"
#include "platform/physics/physics_world.h"

using namespace engine;

namespace {

// Builds small worlds of box colliders and agents, lets the scene load bake or read the navigation
// mesh, then steps frames and checks positions, path state and the log. This static object
// registers the physics and navigation types before main runs, so they are there for every world.
// A test goes through make_world, finds its agents by name or type, gives them destinations and
// steps the world, since paths and movement advance only with frames. Worlds are separate from
// each other, except that the CacheDir tests hand one directory from world to world.
struct Registered {
  Registered() {
    register_physics_types();
    register_navigation_types();
  }
} registered;

// The position is the middle of the box, so half of each size lies on either side of it.
void box(World& w, const std::string& name, Vector3 at, Vector3 size) {
  GameObject& o = w.create_object(name);
  o.transform().set_position(at);
  o.add_component<BoxCollider>().size = size;
}

// A 40 m floor and a wall across its middle from x = -20 to 10.
void level(World& w, float wall_length = 30) {
  // Centred at -0.5 and 1 m thick, the floor has its top at y = 0, the height the agents are
  // placed at.
  box(w, "Floor", {0, -0.5f, 0}, {40, 1, 40});
  // The west end stays on the floor's edge whatever the length, so the only way round is in the
  // east. A length of 30 gives a centre of -5 and an end at x = 10; a length of 20 gives -10 and
  // 0.
  box(w, "Wall", {-20 + wall_length / 2, 1, 0}, {wall_length, 2, 0.5f});
}

NavMeshAgent& agent(World& w, const std::string& name, Vector3 at) {
  GameObject& o = w.create_object(name);
  o.transform().set_position(at);
  // The soldier's own hit box must not become level geometry.
  o.add_component<CapsuleCollider>();
  return o.add_component<NavMeshAgent>();
}

std::unique_ptr<World> make_world(std::function<void(World&)> build, std::filesystem::path cache = {}) {
  auto world = std::make_unique<World>();
  // This must come before load_now, because loading the scene is what reads or writes the cache.
  world->service<NavigationWorld>().cache_dir = cache;
  // The world keeps this callback after make_world has returned, so build is captured by value; a
  // reference would dangle.
  world->scenes().register_scene(0, "Yard", [build](World& w, Scene&) { build(w); });
  world->scenes().load_now(0);
  return world;
}

// Height is left out, so tests with stacked levels must check y separately.
float flat_distance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(NavMeshAgentScene, WalksAroundTheWallAndArrives) {
  auto world = make_world([](World& w) {
    level(w);
    agent(w, "Soldier", {-10, 0, -5});
  });
  auto& a = *world->find_object("Soldier")->get_component<NavMeshAgent>();
  ASSERT_TRUE(a.is_on_nav_mesh());
  EXPECT_EQ(a.remaining_distance(), 0.0f);
  ASSERT_TRUE(a.set_destination({-10, 0, 5}));
  // An accepted destination is only a request: the path is found during the next step, and until
  // then has_path and remaining_distance say nothing about it.
  EXPECT_TRUE(a.path_pending());
  world->step();
  EXPECT_FALSE(a.path_pending());
  EXPECT_TRUE(a.has_path());
  // The straight line is 10 m, but the wall forces two legs of about 20.6 m each, 41 m in all.
  EXPECT_GT(a.remaining_distance(), 35.0f);  // round the open end at x = 10

  int frames = 0;
  // Written as a negated "less than" so that a NaN distance keeps the loop going up to the 30
  // second cap and then fails, rather than passing for an arrival.
  while (frames < 60 * 30 && !(a.remaining_distance() < 0.5f)) {
    world->step();
    ++frames;
    if (frames == 60) {
      // Moving east towards the gap, facing the way it walks.
      EXPECT_GT(a.transform().position().x, -8.0f);
      EXPECT_GT(dot(a.transform().forward(), Vector3{1, 0, 0}), 0.7f);
    }
  }
  EXPECT_LT(a.remaining_distance(), 0.5f);
  // Measured from the transform, so the agent's own report of its remaining distance is not taken
  // on trust.
  EXPECT_LT(flat_distance(a.transform().position(), {-10, 0, 5}), 0.6f);
  EXPECT_GT(frames, 60 * 9);  // the long way at 3.5 m/s
}

TEST(NavMeshAgentScene, StopHoldsAndTimeScaleZeroFreezes) {
  auto world = make_world([](World& w) {
    level(w);
    agent(w, "Soldier", {15, 0, -5});
  });
  auto& a = *world->find_object("Soldier")->get_component<NavMeshAgent>();
  // At x = 15 the agent passes the end of the wall, so this is a straight 15 m walk, over 4
  // seconds at 3.5 m/s, and it is still under way at each check below.
  a.set_destination({15, 0, 10});
  world->run_frames(30);
  a.stop();
  world->run_frames(60);
  // Taken a second after stop, once any braking is over; taken sooner, the slide would count as
  // movement.
  Vector3 held = a.transform().position();
  world->run_frames(30);
  EXPECT_LT(flat_distance(a.transform().position(), held), 0.01f);
  EXPECT_TRUE(a.is_stopped());
  // Resumed before time is frozen, so the agent wants to walk and only the time scale holds it.
  // The destination was kept through the stop, as the last check shows without setting it again.
  a.resume();
  world->time().time_scale = 0;
  world->run_frames(30);
  EXPECT_LT(flat_distance(a.transform().position(), held), 0.01f);
  world->time().time_scale = 1;
  world->run_frames(30);
  EXPECT_GT(flat_distance(a.transform().position(), held), 1.0f);
}

// What game code does to a walking agent, and how far it walks in the
// second after.
TEST(NavMeshAgentScene, ChangesMidWalkTakeEffect) {
  struct Case {
    const char* name;
    std::function<void(NavMeshAgent&)> change;
    float min_walked, max_walked;
  };
  for (const Case& c : {
           Case{"stopped, hidden and shown stays stopped",
                [](NavMeshAgent& a) {
                  // The order matters: the stop is given first, so it has to survive the object
                  // being switched off and on.
                  a.stop();
                  a.game_object().set_active(false);
                  a.game_object().set_active(true);
                },
                0, 0.01f},
           Case{"a speed change walks at the new speed", [](NavMeshAgent& a) { a.speed = 1; }, 0.8f, 1.2f},
       }) {
    auto world = make_world([](World& w) {
      level(w);
      agent(w, "Soldier", {15, 0, -15});
    });
    auto& a = *world->find_object("Soldier")->get_component<NavMeshAgent>();
    // The 30 m route takes more than 8 seconds at full speed, so an agent that stands still within
    // the 3 seconds run here has not simply arrived.
    ASSERT_TRUE(a.set_destination({15, 0, 15})) << c.name;
    world->run_frames(60);
    c.change(a);
    world->run_frames(60);  // braking or speeding to the new pace
    Vector3 from = a.transform().position();
    world->run_frames(60);
    float walked = flat_distance(a.transform().position(), from);
    EXPECT_GE(walked, c.min_walked) << c.name;
    EXPECT_LE(walked, c.max_walked) << c.name;
  }
}

TEST(NavMeshAgentScene, AgentAwayFromTheMeshSaysSoAndStaysPut) {
  auto world = make_world([](World& w) {
    level(w);
    // The floor ends at z = 20, so this point is 80 m beyond its edge and 30 m above it.
    agent(w, "Lost", {0, 30, 100});
  });
  auto& a = *world->find_object("Lost")->get_component<NavMeshAgent>();
  EXPECT_FALSE(a.is_on_nav_mesh());
  EXPECT_FALSE(a.set_destination({0, 0, 5}));
  // A second refused request, to a different point, checks that the message is not repeated for
  // each call.
  EXPECT_FALSE(a.set_destination({0, 0, 6}));
  world->run_frames(60);
  EXPECT_EQ(a.transform().position(), (Vector3{0, 30, 100}));
  EXPECT_FALSE(a.has_path());
  int lines = 0;
  for (auto& l : world->log().lines()) lines += l.text.find("not on the navigation mesh") != std::string::npos;
  EXPECT_EQ(lines, 1);  // said once, not every frame
}

TEST(NavMeshAgentScene, ManyAgentsReachRandomishGoalsWithoutOverlapping) {
  auto world = make_world([](World& w) {
    level(w);
    for (int i = 0; i < 8; ++i) agent(w, "A" + std::to_string(i), {-15.0f + 4 * i, 0, -10});
  });
  std::vector<NavMeshAgent*> agents = world->find_components<NavMeshAgent>();
  ASSERT_EQ(agents.size(), 8u);
  // Starts run from x = -15 to 13 and goals from 15 to -13 on the same line, so agents meet head
  // on. The goals lie 4 m apart, leaving room for each agent to stand.
  for (size_t i = 0; i < agents.size(); ++i) agents[i]->set_destination({15.0f - 4 * i, 0, -10});
  float closest = 100;
  for (int f = 0; f < 60 * 15; ++f) {
    // The gaps are measured after every step, because two agents could overlap in passing and be
    // well apart again at the end.
    world->step();
    for (size_t i = 0; i < agents.size(); ++i)
      for (size_t j = i + 1; j < agents.size(); ++j)
        closest = std::min(closest, flat_distance(agents[i]->transform().position(), agents[j]->transform().position()));
  }
  EXPECT_GT(closest, 0.7f);
  for (NavMeshAgent* a : agents) EXPECT_LT(a->remaining_distance(), 0.5f) << a->name();
}

struct CacheDir : ::testing::Test {
  // The process id keeps test programs running at the same time out of each other's directory;
  // removal after each test makes the next one start with no cache.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("longshot_nav_" + std::to_string(::getpid()));
  void TearDown() override { std::filesystem::remove_all(dir); }
};

// The blocks depend on their order: the first writes the file, the second reads it, the third
// finds it made for other geometry, and the fourth finds it damaged.
TEST_F(CacheDir, SceneLoadsItsMeshFromAMatchingCacheAndRebuildsAMismatch) {
  auto build = [](World& w) {
    level(w);
    agent(w, "Soldier", {-10, 0, -5});
  };
  {
    auto world = make_world(build, dir);
    EXPECT_EQ(world->service<NavigationWorld>().last_source(), navigation::CacheResult::Source::baked);
    EXPECT_TRUE(std::filesystem::exists(dir / "Yard.navmesh"));
  }
  {
    auto world = make_world(build, dir);
    EXPECT_EQ(world->service<NavigationWorld>().last_source(), navigation::CacheResult::Source::cache);
    EXPECT_TRUE(world->find_object("Soldier")->get_component<NavMeshAgent>()->is_on_nav_mesh());
  }
  {
    auto world = make_world([](World& w) { level(w, 20); }, dir);  // the wall is shorter now
    EXPECT_EQ(world->service<NavigationWorld>().last_source(), navigation::CacheResult::Source::baked);
    EXPECT_TRUE(world->log().contains("does not match"));
  }
  {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // world loads. The wall keeps the third block's length, leaving the damage as the only reason
    // to bake.
    std::ofstream(dir / "Yard.navmesh", std::ios::trunc) << "scrambled";
    auto world = make_world([](World& w) { level(w, 20); }, dir);
    EXPECT_EQ(world->service<NavigationWorld>().last_source(), navigation::CacheResult::Source::baked);
    EXPECT_TRUE(world->log().contains("cannot be read"));
  }
}

// Two mission levels under one parent, the second 20 m above the first
// (their tiles stack) and hidden, with a soldier on each.
void missions(World& w, int shown) {
  GameObject& levels = w.create_object("Levels");
  for (int m = 1; m <= 2; ++m) {
    GameObject& level = w.create_object("Mission" + std::to_string(m));
    level.transform().set_parent(&levels.transform());
    level.add_component<NavMeshLevel>();
    // Both floors cover the same x and z, so height alone tells the levels apart.
    const float y = m == 1 ? 0 : 20;
    GameObject& floor = w.create_object("Floor");
    floor.transform().set_parent(&level.transform());
    floor.transform().set_position({0, y - 0.5f, 0});
    floor.add_component<BoxCollider>().size = {60, 1, 60};
    NavMeshAgent& soldier = agent(w, "Soldier" + std::to_string(m), {-20, y, -20});
    soldier.transform().set_parent(&level.transform());
    // Hiding happens inside the scene's build callback, before the load is finished, so only the
    // shown level gets a mesh at load.
    level.set_active(m == shown);
  }
}

TEST_F(CacheDir, EachLevelBakesAloneWhenShownAndAWarmMissionStartDoesNoBake) {
  using Source = navigation::CacheResult::Source;
  {
    auto world = make_world([](World& w) { missions(w, 1); }, dir);
    auto& nav = world->service<NavigationWorld>();
    EXPECT_EQ(nav.levels(), (std::map<std::string, Source>{{"Levels/Mission1", Source::baked}}));
    // The file name is the scene's name followed by the level's object path, with dots in place of
    // slashes.
    EXPECT_TRUE(std::filesystem::exists(dir / "Yard.Levels.Mission1.navmesh"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Yard.Levels.Mission2.navmesh"));

    // Both shown: both soldiers walk, each on its own level.
    world->find_object("Levels/Mission2")->set_active(true);
    // No step runs after Mission2 is shown, so its mesh has to be ready by the first
    // set_destination.
    for (int m = 1; m <= 2; ++m) {
      auto& a = *world->find_object("Levels/Mission" + std::to_string(m) + "/Soldier" + std::to_string(m))
                     ->get_component<NavMeshAgent>();
      ASSERT_TRUE(a.set_destination({20, m == 1 ? 0.0f : 20.0f, 20})) << m;
      // The goals differ only in height; landing on the wrong floor would be 20 m out.
      EXPECT_NEAR(a.destination().y, m == 1 ? 0 : 20, 0.5f) << m;
    }
    EXPECT_EQ(nav.levels().size(), 2u);
    EXPECT_EQ(nav.bake_count(), 2);
    // The diagonal is about 56.6 m, some 16 seconds at 3.5 m/s, so 20 seconds leaves time to
    // arrive.
    world->run_frames(60 * 20);
    for (int m = 1; m <= 2; ++m) {
      auto& a = *world->find_object("Levels/Mission" + std::to_string(m) + "/Soldier" + std::to_string(m))
                     ->get_component<NavMeshAgent>();
      EXPECT_LT(flat_distance(a.transform().position(), {20, 0, 20}), 0.6f) << m;
      EXPECT_NEAR(a.transform().position().y, m == 1 ? 0 : 20, 0.5f) << m;
    }

    // Hidden and shown again: from memory.
    world->find_object("Levels/Mission1")->set_active(false);
    world->step();
    // Mission2 was baked in this run but reports cache once the set of shown levels has changed,
    // and the bake count stays at 2.
    EXPECT_EQ(nav.levels(), (std::map<std::string, Source>{{"Levels/Mission2", Source::cache}}));
    world->find_object("Levels/Mission1")->set_active(true);
    world->step();
    EXPECT_EQ(nav.levels().size(), 2u);
    EXPECT_EQ(nav.bake_count(), 2);
  }
  {
    // The next run starts mission 2: read from its cache file, nothing baked.
    auto world = make_world([](World& w) { missions(w, 2); }, dir);
    auto& nav = world->service<NavigationWorld>();
    EXPECT_EQ(nav.levels(), (std::map<std::string, Source>{{"Levels/Mission2", Source::cache}}));
    // The count belongs to this new world, so zero means the mesh came from the file the first
    // block left behind.
    EXPECT_EQ(nav.bake_count(), 0);
    EXPECT_TRUE(world->find_object("Levels/Mission2/Soldier2")->get_component<NavMeshAgent>()->is_on_nav_mesh());
  }
}

TEST(NavMeshAgentScene, BadInputIsLoggedAndNeverCrashes) {
  struct Case {
    const char* name;
    std::function<void(World&)> build;
    std::function<void(World&)> act;
    const char* logged;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Case> cases = {
      {"agent with no mesh in its scene", [](World& w) { agent(w, "Alone", {0, 0, 0}); },
       [](World& w) { EXPECT_FALSE(w.find_object("Alone")->get_component<NavMeshAgent>()->set_destination({1, 0, 1})); },
       "no navigation mesh"},
      {"NaN destination",
       [](World& w) {
         level(w);
         agent(w, "Soldier", {-10, 0, -5});
       },
       [nan](World& w) {
         EXPECT_FALSE(w.find_object("Soldier")->get_component<NavMeshAgent>()->set_destination({nan, 0, 0}));
       },
       "not a finite point"},
      {"destination far from any mesh",
       [](World& w) {
         level(w);
         agent(w, "Soldier", {-10, 0, -5});
       },
       [](World& w) {
         EXPECT_FALSE(w.find_object("Soldier")->get_component<NavMeshAgent>()->set_destination({9000, 0, 9000}));
       },
       "no navigation mesh near the destination"},
      {"NaN agent position",
       [nan](World& w) {
         level(w);
         agent(w, "Soldier", {nan, 0, 0});
       },
       [](World& w) { EXPECT_FALSE(w.find_object("Soldier")->get_component<NavMeshAgent>()->is_on_nav_mesh()); },
       "not a finite number"},
  };
  for (const Case& c : cases) {
    auto world = make_world(c.build);
    c.act(*world);
    // The frames after the call let the agent update with the bad input still in place. The log is
    // read last, so a message from loading, from the call or from a later frame counts.
    world->run_frames(10);
    EXPECT_TRUE(world->log().contains(c.logged)) << c.name;
  }
}

}  // namespace
