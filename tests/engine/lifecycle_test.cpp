#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "fixture.h"

using namespace engine;
using test::Recorder;

namespace {

using Journal = std::vector<std::string>;

struct Registered {
  Registered() { TypeRegistry::global().add<Recorder>("Recorder"); }
} registered;

// Made hidden, set up, then shown, so that creation already sees the fields
// (during a scene build the world holds creation back by itself).
Recorder& add_recorder(World& w, Journal& journal, const std::string& label, Transform* parent = nullptr) {
  GameObject& o = w.create_object(label, parent);
  o.set_active(false);
  auto& r = o.add_component<Recorder>();
  r.journal = &journal;
  r.label = label;
  o.set_active(true);
  return r;
}

TEST(FrameOrder, OneFrameRunsThePhasesInOrder) {
  Journal journal;
  auto world = test::make_world([&](World& w, Scene&) {
    auto& r = add_recorder(w, journal, "a");
    r.invoke("Mark", 0);
  });
  // Creation and enable run when the scene's objects come alive.
  EXPECT_EQ(journal, (Journal{"a:create", "a:enable"}));
  journal.clear();
  world->time().fixed_delta_time = 1.0f / 60.0f;
  world->step(1.0f / 60.0f);
  EXPECT_EQ(journal, (Journal{"a:start", "a:fixed", "a:update", "a:invoke", "a:late"}));
}

// A subsystem that throws in its frame call is reported like game code, and
// the frame goes on for everyone else.
TEST(FrameOrder, ASubsystemThatThrowsEndsOnlyItsOwnFrameCall) {
  struct Faulty : Subsystem {
    explicit Faulty(World&) {}
    void on_frame(float) override { throw std::runtime_error("the pump broke"); }
  };
  Journal journal;
  auto world = test::make_world([&](World& w, Scene&) { add_recorder(w, journal, "a"); });
  world->log().set_echo(false);
  world->service<Faulty>();
  world->step();
  world->step();
  EXPECT_EQ(world->find_component<Recorder>()->updates, 2);
  EXPECT_TRUE(world->log().contains("Error in engine, a subsystem's frame: the pump broke"));
}

TEST(FrameOrder, AnObjectMadeDuringAFrameStartsInTheNext) {
  Journal journal;
  auto world = test::make_world();
  world->step();
  add_recorder(*world, journal, "late");
  EXPECT_EQ(journal, (Journal{"late:create", "late:enable"}));
  journal.clear();
  world->time().fixed_delta_time = 1.0f;  // no physics step in this frame
  world->step();
  EXPECT_EQ(journal, (Journal{"late:start", "late:update", "late:late"}));
}

TEST(FrameOrder, PhysicsStepsFollowScaledTime) {
  struct Case {
    float frame_dt, time_scale, fixed_dt;
    int frames, expected_steps;
  };
  const Case cases[] = {
      {1.0f / 60, 1, 0.02f, 60, 50},   // 1 s of 20 ms steps
      {1.0f / 30, 1, 0.02f, 30, 50},   // same second at another frame rate
      {1.0f / 60, 0.5f, 0.02f, 60, 25},
      {1.0f / 60, 0, 0.02f, 60, 0},    // time scale 0 freezes physics
  };
  for (const auto& c : cases) {
    Journal journal;
    auto world = test::make_world([&](World& w, Scene&) { add_recorder(w, journal, "p"); });
    world->set_frame_dt(c.frame_dt);
    world->time().time_scale = c.time_scale;
    world->time().fixed_delta_time = c.fixed_dt;
    world->run_frames(c.frames);
    auto* r = world->find_component<Recorder>();
    EXPECT_EQ(r->fixed_steps, c.expected_steps) << "frame " << c.frame_dt << " scale " << c.time_scale;
    EXPECT_EQ(r->updates, c.frames);  // frame updates run at any time scale
  }
}

TEST(ShownState, HiddenObjectsComponentsDoNotRun) {
  Journal journal;
  Recorder* child = nullptr;
  auto world = test::make_world([&](World& w, Scene&) {
    auto& parent = add_recorder(w, journal, "parent");
    child = &add_recorder(w, journal, "child", &parent.transform());
  });
  world->step();
  GameObject& parent = world->find_object("parent")->transform().game_object();
  journal.clear();
  parent.set_active(false);
  EXPECT_EQ(journal, (Journal{"parent:disable", "child:disable"}));
  EXPECT_FALSE(child->game_object().active_in_hierarchy());
  EXPECT_TRUE(child->game_object().active_self());
  journal.clear();
  world->step();
  EXPECT_TRUE(journal.empty());
  parent.set_active(true);
  EXPECT_EQ(journal, (Journal{"parent:enable", "child:enable"}));
}

TEST(ShownState, AnObjectBornHiddenIsCreatedWhenFirstShown) {
  Journal journal;
  auto world = test::make_world([&](World& w, Scene&) {
    auto& r = add_recorder(w, journal, "hidden");
    r.game_object().set_active(false);
  });
  EXPECT_TRUE(journal.empty());
  world->find_object("hidden")->set_active(true);
  EXPECT_EQ(journal, (Journal{"hidden:create", "hidden:enable"}));
}

TEST(ShownState, DisablingAComponentStopsItsCalls) {
  Journal journal;
  auto world = test::make_world([&](World& w, Scene&) { add_recorder(w, journal, "c"); });
  world->step();
  auto* r = world->find_component<Recorder>();
  journal.clear();
  r->set_enabled(false);
  world->step();
  EXPECT_EQ(journal, (Journal{"c:disable"}));
}

TEST(Destroy, RunsDisableAndDestroyAtTheEndOfTheFrame) {
  Journal journal;
  auto world = test::make_world([&](World& w, Scene&) { add_recorder(w, journal, "d"); });
  world->step();
  GameObject* d = world->find_object("d");
  Ref<GameObject> ref(d);
  journal.clear();
  world->destroy(*d, 0.5f);
  world->run_frames(29);  // 0.483 s
  EXPECT_TRUE(ref);
  journal.clear();
  world->run_frames(2);
  EXPECT_FALSE(ref);
  EXPECT_EQ(journal, (Journal{"d:update", "d:late", "d:disable", "d:destroy"}));
  EXPECT_EQ(world->find_object("d"), nullptr);
}

TEST(Destroy, ImmediateDestroyEndsReferencesAtOnce) {
  Journal journal;
  auto world = test::make_world([&](World& w, Scene&) {
    auto& parent = add_recorder(w, journal, "root");
    add_recorder(w, journal, "leaf", &parent.transform());
  });
  Ref<Transform> leaf(&world->find_object("root/leaf")->transform());
  world->destroy_immediate(*world->find_object("root"));
  EXPECT_FALSE(leaf);
  world->step();
  EXPECT_TRUE(world->all_objects().empty());
}

TEST(Application, EventsReachEveryRunningComponent) {
  Journal journal;
  auto world = test::make_world([&](World& w, Scene&) {
    add_recorder(w, journal, "x");
    add_recorder(w, journal, "y").game_object().set_active(false);
  });
  world->step();
  journal.clear();
  world->set_paused(true);
  world->set_paused(false);
  world->set_focused(false);
  world->set_focused(true);
  world->quit();
  EXPECT_EQ(journal, (Journal{"x:pause", "x:resume", "x:unfocus", "x:focus", "x:quit"}));
  EXPECT_TRUE(world->quit_requested());
}

TEST(Application, OnlyWebLinksAreOpenedAndARefusalNamesItsRule) {
  struct Case {
    const char* url;
    const char* rule;  // nullptr: opened
  };
  const Case cases[] = {
      {"https://example.org/game", nullptr},
      {"http://example.org", nullptr},
      {"file:///etc/passwd", "only http and https links are opened"},
      {"javascript:alert(1)", "only http and https links are opened"},
      {"ftp://example.org", "only http and https links are opened"},
      {"", "only http and https links are opened"},
      {"https://", "the link names no host"},
      {"https:///path", "the link names no host"},
      {"https://example.org/a b", "a link holds no blank"},
      {"https://example.org/\n", "a link holds no control character"},
      {"https://example.org/`id`", "a link holds no ` character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    World world;
    EXPECT_EQ(world.app().open_url(c.url), c.rule == nullptr);
    if (c.rule) EXPECT_TRUE(world.log().contains("Refused to open the link \"" + std::string(c.url) + "\": " + c.rule));
    else EXPECT_EQ(world.app().last_url(), c.url);
  }
}

// The state letter of a process in /proc ('Z' for a zombie), or 0 once the
// process is gone.
char process_state(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

TEST(Application, TheProgramALinkIsHandedToIsReapedWhenItEnds) {
  World world;
  world.app().set_headless(false);
  world.app().set_link_opener("true");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(world.app().open_url("https://example.org/" + std::to_string(i)));
    const int pid = world.app().last_opener_pid();
    ASSERT_GT(pid, 0);
    // A zombie nobody waits for stays for ever; a reaped child goes soon.
    for (int polls = 0; polls < 2000 && process_state(pid) != 0; ++polls)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(process_state(pid), 0) << "the program for link " << i << " was not reaped";
  }
}

}  // namespace
