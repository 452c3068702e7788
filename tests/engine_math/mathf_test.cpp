/*
 * Pins down the scalar helpers with tables of inputs and expected results, then checks smooth_damp
 * by running it frame by frame. The smoothing tests feed each returned value and the updated
 * velocity into the next call, as a game loop would, and watch direction, overshoot, speed and
 * exact arrival. Where code may compare with == to see that a movement has ended, the tests demand
 * exact equality rather than closeness.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "near.h"

using namespace engine;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kFrame = 1.0f / 60.0f;

TEST(Mathf, DeltaAngleTakesTheShortWayRound) {
  struct Case {
    float current, target, expected;
  };
  // Results lie above -180 and up to 180 inclusive, so a half turn is +180 both ways: 0 to -180
  // gives 180. Whole turns drop out: 540 counts as 180, and 190 is shorter as -170.
  const Case cases[] = {
      {0, 10, 10},     {10, 0, -10},     {350, 10, 20},  {10, 350, -20}, {0, 180, 180},
      {180, 0, 180},   {0, -180, 180},   {0, 190, -170}, {0, 540, 180},  {-720, 30, 30},
      {90, 90, 0},     {359.5f, 0.5f, 1},
  };
  for (const Case& c : cases) {
    const float d = mathf::delta_angle(c.current, c.target);
    EXPECT_NEAR(d, c.expected, 1e-4f) << c.current << " -> " << c.target;
    EXPECT_GT(d, -180.0f);
    EXPECT_LE(d, 180.0f);
  }
}

TEST(Mathf, RepeatStaysInsideItsRange) {
  EXPECT_FLOAT_EQ(mathf::repeat(370, 360), 10);
  EXPECT_FLOAT_EQ(mathf::repeat(-10, 360), 350);
  // A hair below zero must not come back as the length itself.
  const float r = mathf::repeat(-1e-9f, 360);
  // Adding 360 to -1e-9 in float rounds to 360 itself, which lies outside the half-open range.
  EXPECT_GE(r, 0.0f);
  EXPECT_LT(r, 360.0f);
  EXPECT_EQ(mathf::repeat(5, 0), 0.0f);  // no division by zero
  // The value climbs to 2 and comes back down, so 3 gives 1; negative input is mirrored, so -1
  // gives 1 as well.
  EXPECT_FLOAT_EQ(mathf::ping_pong(3, 2), 1);
  EXPECT_FLOAT_EQ(mathf::ping_pong(-1, 2), 1);
}

TEST(Mathf, LerpHitsItsEndsExactly) {
  // Exact comparison on purpose: computing a + (b - a) * t can miss b by a rounding step at t = 1.
  // Values of t outside 0 to 1 are clamped.
  EXPECT_EQ(mathf::lerp(0.1f, 0.7f, 1.0f), 0.7f);
  EXPECT_EQ(mathf::lerp(0.1f, 0.7f, 5.0f), 0.7f);
  EXPECT_EQ(mathf::lerp(0.1f, 0.7f, -1.0f), 0.1f);
  EXPECT_EQ(mathf::lerp(0.3f, 0.3f, 0.37f), 0.3f);
  EXPECT_FLOAT_EQ(mathf::lerp_unclamped(0, 2, 1.5f), 3);
  // An empty range has no position inside it, and dividing by its width would be a division by
  // zero; the answer is 0.
  EXPECT_EQ(mathf::inverse_lerp(2, 2, 5), 0.0f);
  EXPECT_FLOAT_EQ(mathf::inverse_lerp(2, 4, 3), 0.5f);
}

TEST(Mathf, ApproximatelyIsRelativeWithAFloorNearZero) {
  struct Case {
    float a, b;
    bool expected;
  };
  const float nan = std::nanf("");
  // At 1e6 a difference of 1 is one part in a million and passes, while 100 does not. Against zero
  // a relative tolerance would shrink to nothing, so a small absolute one takes over. Equal
  // infinities need care because their difference is NaN.
  const Case cases[] = {
      {0.1f + 0.2f, 0.3f, true}, {1e6f, 1e6f + 1.0f, true}, {1e6f, 1e6f + 100.0f, false},
      {0, 1e-6f, true},          {0, 1e-3f, false},         {1, 1.001f, false},
      {kInf, kInf, true},        {nan, nan, false},
  };
  for (const Case& c : cases) EXPECT_EQ(mathf::approximately(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(Mathf, MoveTowardsStopsOnTheTarget) {
  EXPECT_EQ(mathf::move_towards(0, 1, 0.3f), 0.3f);
  // 0.9 + 0.3 would be 1.2, so the step is cut short at the target.
  EXPECT_EQ(mathf::move_towards(0.9f, 1, 0.3f), 1.0f);
  EXPECT_EQ(mathf::move_towards(1, -1, 0.5f), 0.5f);
}

// ------------------------------------------------------------ smooth damp

struct DampCase {
  float start, target, smooth_time, dt;
};

// Frames taken to land exactly on the target, checking on the way that the
// value only ever moves towards it and never passes it.
int damp_until_settled(const DampCase& c, int frame_limit) {
  float value = c.start, velocity = 0;
  // Multiplying by the sign lets the same two checks serve rising and falling runs.
  const float dir = c.target > c.start ? 1.0f : -1.0f;
  for (int frame = 1; frame <= frame_limit; ++frame) {
    const float next = mathf::smooth_damp(value, c.target, velocity, c.smooth_time, kInf, c.dt);
    EXPECT_TRUE(std::isfinite(next) && std::isfinite(velocity));
    EXPECT_GE((next - value) * dir, 0.0f) << "moved away at frame " << frame;
    EXPECT_LE((next - c.target) * dir, 0.0f) << "passed the target at frame " << frame;
    value = next;
    // Equality is exact, so a value that only creeps closer never counts as settled and the
    // function returns -1.
    if (value == c.target) return frame;
  }
  return -1;
}

TEST(SmoothDamp, ApproachesMonotonicallyAndEndsExactlyOnTarget) {
  // Besides ordinary scrolls the table has a smooth time of zero, one close to zero, and a time
  // step five times the smooth time, where a plain integration could overshoot or divide by zero.
  const DampCase cases[] = {
      {0, 1, 5 * kFrame, kFrame},      {1, 0, 5 * kFrame, kFrame},      {0.25f, 0, 5 * kFrame, kFrame},
      {0.3f, 0.7f, 5 * kFrame, kFrame}, {0, 1, 0.3f, 1.0f / 30},         {-50, 1000, 2.0f, kFrame},
      {5, -5, 0.0f, kFrame},           {0, 1, 1e-5f, kFrame},           {1, 0, 0.1f, 0.5f},
  };
  for (const DampCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " -> " << c.target << " smooth " << c.smooth_time << " dt " << c.dt);
    EXPECT_GT(damp_until_settled(c, 5000), 0);
  }
}

TEST(SmoothDamp, ScrollSmoothingSettlesWithinABoundedNumberOfFrames) {
  // The mission list's scroll: smooth time of five frames at 60 frames a second.
  for (const DampCase c : {DampCase{0, 1, 5 * kFrame, kFrame}, DampCase{1, 0, 5 * kFrame, kFrame}}) {
    // The limit of 120 is wider than the 60 allowed below, so a run that settles too late still
    // reports its frame count.
    const int frames = damp_until_settled(c, 120);
    EXPECT_GT(frames, 0) << c.start << " -> " << c.target;
    EXPECT_LE(frames, 60) << c.start << " -> " << c.target;
  }
}

TEST(SmoothDamp, VelocityTowardsTheTargetCannotCarryItPast) {
  // At this speed one frame covers 100 / 60, about 1.67, more than the distance of 1. The result
  // must stop on the target and the velocity drop to zero.
  float velocity = 100;
  const float value = mathf::smooth_damp(0, 1, velocity, 0.5f, kInf, kFrame);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(velocity, 0.0f);
}

TEST(SmoothDamp, RespectsTheSpeedLimit) {
  const float max_speed = 2.0f;
  float value = 0, velocity = 0, fastest = 0;
  // At 2 units a second, 600 frames cover at most about 20 of the 100 units, so the run stays in
  // the limited phase throughout.
  for (int frame = 0; frame < 600 && value != 100.0f; ++frame) {
    const float next = mathf::smooth_damp(value, 100, velocity, 0.3f, max_speed, kFrame);
    fastest = std::max(fastest, (next - value) / kFrame);
    value = next;
  }
  EXPECT_LE(fastest, max_speed * 1.001f);
  EXPECT_GT(fastest, max_speed * 0.95f);  // the limit is reached, not just respected

  float still = 0;
  EXPECT_EQ(mathf::smooth_damp(3, 10, still, 0.3f, 0, kFrame), 3.0f);  // zero speed: no move
}

TEST(SmoothDamp, ZeroTimeStepChangesNothing) {
  // Landing on the target normally clears the velocity; with no time passed it must stay, and
  // nothing may be divided by the zero step.
  for (float start : {0.0f, 1.0f}) {  // also a start already on the target
    float velocity = 0.5f;
    const float value = mathf::smooth_damp(start, 1, velocity, 0.2f, kInf, 0.0f);
    EXPECT_EQ(value, start);
    EXPECT_EQ(velocity, 0.5f);
  }
  Vector3 velocity{1, 0, 0};
  const Vector3 value = mathf::smooth_damp(Vector3::one(), Vector3::one(), velocity, 0.2f, kInf, 0.0f);
  EXPECT_TRUE(value.is_finite());
  EXPECT_TRUE(velocity.is_finite());
}

TEST(SmoothDamp, VectorFormSettlesOnTargetWithinTheSpeedLimit) {
  const Vector3 target{3, -4, 12};  // 13 m away
  const float max_speed = 5.0f;
  Vector3 value = Vector3::zero(), velocity;
  float fastest = 0, previous_distance = distance(value, target);
  int frame = 0;
  for (; frame < 2000 && value != target; ++frame) {
    const Vector3 next = mathf::smooth_damp(value, target, velocity, 0.25f, max_speed, kFrame);
    // Measured on the length of the whole move, so the limit applies to the speed along the path
    // and not to each axis.
    fastest = std::max(fastest, distance(next, value) / kFrame);
    const float d = distance(next, target);
    EXPECT_LE(d, previous_distance);
    previous_distance = d;
    value = next;
  }
  EXPECT_EQ(value, target);
  EXPECT_LE(fastest, max_speed * 1.001f);
  EXPECT_GT(fastest, max_speed * 0.95f);

  Vector3 fast{0, 0, 100};
  EXPECT_EQ(mathf::smooth_damp(Vector3::zero(), Vector3::forward(), fast, 0.5f, kInf, kFrame), Vector3::forward());
  EXPECT_EQ(fast, Vector3::zero());
}

}  // namespace
