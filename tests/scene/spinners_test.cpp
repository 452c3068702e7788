// Spinners turn about their own axes: Rotate by time, Medi_box_Ro by step.
#include <gtest/gtest.h>

#include "engine/fixture.h"
#include "scene/spinners.h"

using namespace engine;

namespace {

// Tilted so that "own axis" and "world axis" give different answers.
const Quaternion kTilt = Quaternion::euler(0, 0, 90);

// At 1/60 s a frame turns 90 / 60 = 1.5 degrees, 60 times; at 1/24 s it turns 3.75 degrees, 24
// times. Both end at 90.
TEST(Rotate, NinetyDegreesPerSecondIsAQuarterTurnPerSecondAtAnyFrameRate) {
  for (float frame_dt : {1.0f / 60, 1.0f / 24}) {
    auto world = test::make_world([](World& w, Scene&) {
      GameObject& pickup = w.create_object("Pickup");
      pickup.transform().set_rotation(kTilt);
      pickup.add_component<scene::Rotate>().speed = 90;
    });
    world->set_frame_dt(frame_dt);
    // Rounded because the float division may land just under 60 or 24, and a plain cast would then
    // drop a frame.
    world->run_frames(static_cast<int>(std::lround(1.0f / frame_dt)));
    const Transform& t = world->find_object("Pickup")->transform();
    // Multiplying on the right applies the turn in the object's own axes; on the left it would be
    // about the world's.
    const Quaternion expected = kTilt * Quaternion::angle_axis(90, Vector3::up());
    EXPECT_LT(Quaternion::angle(t.rotation(), expected), 0.05f) << "frame time " << frame_dt;
    EXPECT_LT(Vector3::angle(t.up(), kTilt * Vector3::up()), 0.05f);  // its own up axis stays put
  }
}

// Takes the step count from a Recorder on the same object, so the expected angle is 2 degrees
// times the steps that really ran: 20 steps give 40 degrees.
TEST(Medi_box_Ro, TurnsItsSpeedPerPhysicsStepWhateverTheStepLength) {
  for (float fixed_dt : {0.02f, 0.01f}) {
    auto world = test::make_world([](World& w, Scene&) {
      GameObject& box = w.create_object("MediBox");
      box.transform().set_rotation(kTilt);
      box.add_component<scene::Medi_box_Ro>().speed = 2;
      box.add_component<test::Recorder>();
    });
    world->time().fixed_delta_time = fixed_dt;
    world->run_frames(10);
    const int steps = world->find_component<test::Recorder>()->fixed_steps;
    // With no steps the expected rotation would equal the start, and a box that never turns would
    // pass.
    ASSERT_GT(steps, 0);
    const Transform& t = world->find_object("MediBox")->transform();
    const Quaternion expected = kTilt * Quaternion::angle_axis(2.0f * steps, Vector3::left());
    EXPECT_LT(Quaternion::angle(t.rotation(), expected), 0.05f) << steps << " steps of " << fixed_dt;
  }
}

}  // namespace
