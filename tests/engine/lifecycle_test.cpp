#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "fixture.h"

using namespace engine;
using test::Recorder;

namespace {

using Journal = std::vector<std::string>;

struct LifecycleTypes {
  LifecycleTypes() { TypeRegistry::global().add<Recorder>("Recorder"); }
} lifecycle_types;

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

// Runs one action from its frame update, once.
class Switcher : public Component {
 public:
  std::function<void()> act;
  void on_update() override {
    if (auto a = std::move(act)) a();
    act = nullptr;
  }
};

// Recorders a, b and c around a switcher s, all started; no physics steps.
struct Pass : ::testing::Test {
  Journal journal;
  std::unique_ptr<World> world = test::make_world([this](World& w, Scene&) {
    add_recorder(w, journal, "a");
    w.create_object("s").add_component<Switcher>();
    add_recorder(w, journal, "b");
    add_recorder(w, journal, "c");
  });
  Pass() {
    world->time().fixed_delta_time = 1.0f;  // no physics step in these frames
    world->step();
    journal.clear();
  }
  Recorder& rec(const char* name) { return *world->find_object(name)->get_component<Recorder>(); }
  void during_update(std::function<void()> act) {
    world->find_object("s")->get_component<Switcher>()->act = std::move(act);
  }
};

TEST_F(Pass, ChangesDuringAPassTakeEffectWhereThePassStands) {
  rec("a").set_enabled(false);
  rec("c").set_enabled(false);
  journal.clear();
  during_update([&] {
    rec("a").set_enabled(true);   // behind the pass: its update waits for the next frame
    rec("b").set_enabled(false);  // ahead: not called
    rec("c").set_enabled(true);   // ahead: called in this pass
  });
  world->step();
  EXPECT_EQ(journal, (Journal{"a:enable", "b:disable", "c:enable", "c:update", "a:late", "c:late"}));
}

TEST_F(Pass, AnObjectKeptAcrossLoadsDuringAPassMovesFirstWhenThePassEnds) {
  during_update([&] {
    world->dont_destroy_on_load(rec("c").game_object());
    rec("b").game_object().set_active(false);
    rec("b").game_object().set_active(true);  // started before: runs again where it stands
  });
  world->step();
  EXPECT_EQ(journal, (Journal{"a:update", "b:disable", "b:enable", "b:update", "c:update", "c:late", "a:late",
                              "b:late"}));
}

TEST(Lookups, FollowTagsShownStateDestroyAndOrder) {
  auto world = test::make_world([](World& w, Scene&) {
    w.create_object("p1").set_tag("Player");
    w.create_object("p2").set_tag("Player");
    w.create_object("r1").add_component<Recorder>();
    w.create_object("r2").add_component<Recorder>();
  });
  GameObject& p1 = *world->find_object("p1");
  GameObject& p2 = *world->find_object("p2");
  EXPECT_EQ(world->find_with_tag("Player"), &p1);
  p1.set_tag("Enemy");
  EXPECT_EQ(world->find_with_tag("Player"), &p2);
  EXPECT_EQ(world->find_all_with_tag("Enemy"), (std::vector<GameObject*>{&p1}));
  p2.set_active(false);
  EXPECT_EQ(world->find_with_tag("Player"), nullptr);
  p2.set_active(true);
  // Surviving objects come first, as in the frame.
  GameObject& p3 = world->create_object("p3");
  p3.set_tag("Player");
  world->dont_destroy_on_load(p3);
  EXPECT_EQ(world->find_all_with_tag("Player"), (std::vector<GameObject*>{&p3, &p2}));
  world->destroy_immediate(p1);
  EXPECT_TRUE(world->find_all_with_tag("Enemy").empty());
  EXPECT_EQ(world->find_with_tag("Nobody"), nullptr);

  Recorder* r1 = world->find_object("r1")->get_component<Recorder>();
  Recorder* r2 = world->find_object("r2")->get_component<Recorder>();
  EXPECT_EQ(world->find_component<Recorder>(), r1);
  EXPECT_EQ(world->find_component<Component>(), r1);  // a base type finds its derived ones
  r1->game_object().set_active(false);
  EXPECT_EQ(world->find_component<Recorder>(), r2);
  EXPECT_EQ(world->find_component<Recorder>(true), r1);
  EXPECT_EQ(world->find_components<Recorder>(), (std::vector<Recorder*>{r2}));
  EXPECT_EQ(world->find_components<Recorder>(true), (std::vector<Recorder*>{r1, r2}));
  world->destroy_immediate(r1->game_object());
  world->destroy(*r2);
  world->step();
  EXPECT_EQ(world->find_component<Recorder>(true), nullptr);
  world->create_object("r3").add_component<Recorder>();  // a type whose bucket had emptied
  EXPECT_NE(world->find_component<Recorder>(), nullptr);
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

// Whether `pid` is still a child of this process (running or a zombie). A
// busy machine may hand a reaped child's number to another process at once,
// so the parent is compared, not just the number. The file is read with a
// plain read(): a process that ends while its stat file is read makes the
// read fail, which a C++ stream would throw on.
bool is_our_child(int pid) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[512];
  const ssize_t got = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (got <= 0) return false;
  const std::string stat(buffer, static_cast<std::size_t>(got));
  const auto close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return false;
  std::istringstream fields(stat.substr(close_paren + 1));
  char state = 0;
  int parent = 0;
  fields >> state >> parent;
  return parent == static_cast<int>(getpid());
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
    for (int polls = 0; polls < 2000 && is_our_child(pid); ++polls)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(is_our_child(pid)) << "the program for link " << i << " was not reaped";
  }
}

}  // namespace
