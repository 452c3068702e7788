// Scheduled calls and routines on scaled game time.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"

using namespace engine;

namespace {

// Records what delayed calls and coroutines do, and at which game time, in a journal that the
// tests compare with exact strings. The component's methods and routines are described by name, so
// the tests start them through invoke and start_routine and then run a known number of frames.
// Most tests use a fixture that has already stepped once, so their schedules count from t = 0.125.
// Time scale, hiding, destruction and scene loads are then used to hold or end what was scheduled.
class Timed : public Component {
 public:
  std::vector<std::string> journal;
  RoutineHandle inner;
  bool hide_self_in_routine = false;

  static void describe(TypeBuilder<Timed>& t) {
    t.method("Ping", &Timed::Ping).method("Tick", &Timed::Tick);
    t.routine("Steps", &Timed::Steps).routine("Outer", &Timed::Outer).routine("Forever", &Timed::Forever);
    t.routine("TwoSeconds", &Timed::TwoSeconds);
  }
  void Ping() { journal.push_back("ping@" + stamp()); }
  void Tick() { journal.push_back("tick@" + stamp()); }
  std::string stamp() const { return codec::format_float(time().time); }

  Routine Steps() {
    journal.push_back("steps begin@" + stamp());
    co_await wait_seconds(0.5f);
    journal.push_back("steps half@" + stamp());
    co_await next_frame();
    journal.push_back("steps frame@" + stamp());
    if (hide_self_in_routine) {
      // Hiding the object from inside does not cut the routine off in mid-run: it goes on to its
      // next co_await and is ended there, so the line after that wait is not reached.
      game_object().set_active(false);
      journal.push_back("steps still running after hiding");
      co_await next_frame();
      journal.push_back("steps resumed while hidden");  // never
    }
  }
  Routine Inner() {
    co_await wait_seconds(1.0f);
    journal.push_back("inner done@" + stamp());
  }
  Routine Outer() {
    journal.push_back("outer begin");
    // Inner runs up to its own wait before start_routine returns. Awaiting the handle then resumes
    // Outer on the frame where Inner ends, which is why both stamps read 1.125.
    auto waited = start_routine(Inner(), "Inner");
    co_await waited;
    journal.push_back("outer after inner@" + stamp());
  }
  Routine TwoSeconds() {
    co_await wait_seconds(2.0f);
    journal.push_back("two seconds");
  }
  Routine Forever() {
    // Has no end of its own: it runs until it is stopped by name or handle, or its object goes
    // away.
    for (;;) {
      co_await wait_seconds(0.25f);
      journal.push_back("forever@" + stamp());
    }
  }
};

struct SchedulingTypes {
  SchedulingTypes() { TypeRegistry::global().add<Timed>("Timed"); }
} scheduling_types;

struct Fixture : ::testing::Test {
  std::unique_ptr<World> world = test::make_world([](World& w, Scene&) { w.create_object("T").add_component<Timed>(); });
  // Tests also call this while T is hidden, to show it again, so the lookup has to reach inactive
  // objects.
  Timed& timed() { return *world->find_component<Timed>(true); }
  void SetUp() override {
    world->set_frame_dt(0.125f);  // exact in binary: stamps stay round
    world->step();
  }
};

using ScheduledCalls = Fixture;

TEST_F(ScheduledCalls, RunAfterTheirDelayAndRepeatAtTheirInterval) {
  // Scheduled between frames at t = 0.125: due at 0.125 (first frame after), 0.625, 1.125.
  timed().invoke("Ping", 0.25f);
  // The first run is due at 0.125 but comes on the next frame, 0.25. Later runs count from the due
  // time, not from the actual run, so the second is at 0.625 and not 0.75.
  timed().invoke_repeating("Tick", 0, 0.5f);
  world->run_frames(8);  // to t = 1.125
  EXPECT_EQ(timed().journal, (std::vector<std::string>{"tick@0.25", "ping@0.375", "tick@0.625", "tick@1.125"}));
  EXPECT_TRUE(timed().is_invoking("Tick"));
  timed().cancel_invoke("Tick");
  // Eight more frames would have brought further ticks; the count staying at 4 shows that the
  // cancel took hold.
  world->run_frames(8);
  EXPECT_EQ(timed().journal.size(), 4u);
}

// The frame time summed frame by frame is off by rounding: a call or a wait
// due in 2 s still comes on the frame where the sum reaches 2 s, not one later.
TEST(DueInTwoSeconds, CallsAndRoutinesRunOnTheFrameWhereTheSummedTimeReachesIt) {
  for (float dt : {1.0f / 60, 0.02f, 0.1f}) {
    auto world = test::make_world([](World& w, Scene&) { w.create_object("T").add_component<Timed>(); });
    world->set_frame_dt(dt);
    world->step();
    Timed& timed = *world->find_component<Timed>(true);
    timed.invoke("Ping", 2.0f);
    timed.start_routine("TwoSeconds");
    // Rounding matters: 2.0 divided by the float nearest 1/60 is slightly under 120, and a plain
    // cast would give 119.
    const int frames = int(std::lround(2.0 / dt));
    // One frame short of 2 s nothing may have run yet; the next step must bring both the call and
    // the routine.
    world->run_frames(frames - 1);
    EXPECT_TRUE(timed.journal.empty()) << "dt " << dt;
    world->step();
    EXPECT_EQ(timed.journal.size(), 2u) << "dt " << dt;
  }
}

TEST_F(ScheduledCalls, FreezeAtTimeScaleZero) {
  timed().invoke("Ping", 0.25f);
  world->time().time_scale = 0;
  // Game time stays at 0.125 through these frames. Two more at scale 1 reach 0.375, the original
  // due time, so the pause used up none of the delay.
  world->run_frames(100);
  EXPECT_TRUE(timed().journal.empty());
  world->time().time_scale = 1;
  world->run_frames(2);
  EXPECT_EQ(timed().journal, (std::vector<std::string>{"ping@0.375"}));
}

TEST_F(ScheduledCalls, OfAHiddenObjectAreSkipped) {
  timed().invoke("Ping", 0.25f);
  timed().invoke_repeating("Tick", 0.25f, 0.25f);
  timed().game_object().set_active(false);
  // Frames 0.25 and 0.375 pass while hidden, and both calls come due at 0.375. After showing the
  // object, frames 0.5 and 0.625 follow, and the repeating call is due again at 0.625.
  world->run_frames(2);
  timed().game_object().set_active(true);
  world->run_frames(2);
  // The single call came due while hidden and is gone; the repeating one
  // comes again at its next interval.
  EXPECT_EQ(timed().journal, (std::vector<std::string>{"tick@0.625"}));
}

TEST_F(ScheduledCalls, OfAnUnknownMethodAreLogged) {
  timed().invoke("Nope", 0);
  world->step();
  EXPECT_TRUE(world->log().contains("Scheduled call of unknown method Timed.Nope"));
}

using Routines = Fixture;

TEST_F(Routines, WaitSecondsAndFramesInScaledTime) {
  timed().start_routine("Steps");
  // Runs at once up to its first wait.
  EXPECT_EQ(timed().journal, (std::vector<std::string>{"steps begin@0.125"}));
  world->time().time_scale = 0;
  world->run_frames(50);
  EXPECT_EQ(timed().journal.size(), 1u);
  world->time().time_scale = 1;
  // Six frames lead from 0.125 to 0.875. The half-second wait ends at 0.625 and the one-frame wait
  // at 0.75, so the routine has finished before the last of them.
  world->run_frames(6);
  EXPECT_EQ(timed().journal,
            (std::vector<std::string>{"steps begin@0.125", "steps half@0.625", "steps frame@0.75"}));
  EXPECT_EQ(world->scheduler().routine_count(), 0u);
}

TEST_F(Routines, AwaitAnotherRoutine) {
  timed().start_routine("Outer");
  world->run_frames(12);
  EXPECT_EQ(timed().journal,
            (std::vector<std::string>{"outer begin", "inner done@1.125", "outer after inner@1.125"}));
}

TEST_F(Routines, StopByNameOrHandle) {
  timed().start_routine("Forever");
  world->run_frames(4);
  EXPECT_EQ(timed().journal, (std::vector<std::string>{"forever@0.375", "forever@0.625"}));
  timed().stop_routine("Forever");
  RoutineHandle h = timed().start_routine("Forever");
  EXPECT_TRUE(h.running());
  // Stopping by handle is immediate: running() turns false without a step.
  timed().stop_routine(h);
  EXPECT_FALSE(h.running());
  world->run_frames(8);
  EXPECT_EQ(timed().journal.size(), 2u);
}

TEST_F(Routines, EndWhenTheObjectIsHiddenEvenFromInside) {
  timed().hide_self_in_routine = true;
  timed().start_routine("Steps");
  world->run_frames(8);
  // Showing the object again does not revive the routine: the journal stays at four entries.
  timed().game_object().set_active(true);
  world->run_frames(4);
  ASSERT_EQ(timed().journal.size(), 4u);
  EXPECT_EQ(timed().journal.back(), "steps still running after hiding");
  EXPECT_EQ(world->scheduler().routine_count(), 0u);
}

TEST_F(Routines, EndWithTheirObjectAndScene) {
  timed().start_routine("Forever");
  world->destroy(timed().game_object());
  world->step();
  EXPECT_EQ(world->scheduler().routine_count(), 0u);

  world->find_object("T");  // gone
  auto& again = world->create_object("U").add_component<Timed>();
  again.start_routine("Forever");
  // Reloading the scene that is already active still replaces it, so U and its routine go with the
  // old one.
  world->scenes().load(0);
  world->step();
  EXPECT_EQ(world->scheduler().routine_count(), 0u);
}

TEST_F(Routines, AnUnknownNameIsLoggedAndStartsNothing) {
  RoutineHandle h = timed().start_routine("Missing");
  EXPECT_FALSE(h.valid());
  EXPECT_TRUE(world->log().contains("Routine Missing not found in Timed"));
}

}  // namespace
