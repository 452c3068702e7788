/*
 * Fixes the rotation conventions that the engine relies on: axis directions, the order of Euler
 * angles, the order of products, and the results for degenerate input. Rotations are mostly
 * compared by the angle between them, since q and -q turn alike and several Euler triples can
 * describe one rotation. Exact equality is kept for cases where the function must return an
 * endpoint or the identity itself.
 */
#include <vector>

#include "near.h"

using namespace engine;

namespace {

TEST(Quaternion, AxisConventions) {
  // Yaw turns forward to the right, pitch turns it down, roll turns up to the left.
  EXPECT_TRUE(vec_near(Quaternion::euler(0, 90, 0) * Vector3::forward(), Vector3::right()));
  EXPECT_TRUE(vec_near(Quaternion::angle_axis(90, Vector3::up()) * Vector3::forward(), Vector3::right()));
  EXPECT_TRUE(vec_near(Quaternion::euler(90, 0, 0) * Vector3::forward(), Vector3::down()));
  EXPECT_TRUE(vec_near(Quaternion::euler(0, 0, 90) * Vector3::up(), Vector3::left()));
}

TEST(Quaternion, EulerAppliesRollThenPitchThenYaw) {
  const Vector3 up = Vector3::up(), right = Vector3::right(), forward = Vector3::forward();
  // In a product the rightmost factor acts first, so yaw * pitch * roll rolls first and yaws last.
  for (Vector3 e : {Vector3{30, 60, 90}, Vector3{-45, 200, 10}, Vector3{89, -90, 179}}) {
    const Quaternion composed =
        Quaternion::angle_axis(e.y, up) * Quaternion::angle_axis(e.x, right) * Quaternion::angle_axis(e.z, forward);
    EXPECT_TRUE(same_rotation(Quaternion::euler(e), composed)) << e;
  }
}

TEST(Quaternion, ProductAppliesRightOperandFirst) {
  const Quaternion a = Quaternion::euler(0, 90, 0), b = Quaternion::euler(90, 0, 0);
  const Vector3 v{0.3f, -1, 2};
  EXPECT_TRUE(vec_near((a * b) * v, a * (b * v)));
  EXPECT_TRUE(vec_near((a * b) * Vector3::forward(), Vector3::down()));  // pitch down, yaw leaves it
  // With the order swapped, yaw takes forward to the right, and pitch turns about that same axis
  // and leaves it there.
  EXPECT_TRUE(vec_near((b * a) * Vector3::forward(), Vector3::right()));
  EXPECT_TRUE(same_rotation(a * inverse(a), Quaternion::identity()));
  // A zero quaternion has no inverse; the identity comes back instead of a division by its zero
  // length.
  EXPECT_EQ(inverse(Quaternion{0, 0, 0, 0}), Quaternion::identity());
}

TEST(Quaternion, EulerRoundTripsOverAGridIncludingGimbalLock) {
  // At a pitch of 90 or -90, yaw and roll turn about the same line and cannot be told apart. A
  // pitch of 135 equals 45 with yaw and roll turned by 180. So the angles may come back different,
  // and only the rotation they produce is compared.
  const std::vector<float> pitches = {-90, -89.99f, -60, 0, 30, 89.9f, 89.999f, 90, 135, 270};
  const std::vector<float> yaws = {0, 45, 90, 180, 271, 359.5f, -30};
  const std::vector<float> rolls = {0, 30, -120, 180};
  for (float x : pitches)
    for (float y : yaws)
      for (float z : rolls) {
        const Quaternion q = Quaternion::euler(x, y, z);
        const Vector3 e = q.to_euler();
        for (float a : {e.x, e.y, e.z}) {
          // Angles come back from 0 up to but not including 360, so a yaw of -30 has to read as
          // 330.
          EXPECT_GE(a, 0.0f);
          EXPECT_LT(a, 360.0f);
        }
        EXPECT_TRUE(same_rotation(Quaternion::euler(e), q, 2e-3f)) << "euler " << x << ", " << y << ", " << z;
      }
}

TEST(Quaternion, HeadingOnlyEulerOfALevelLook) {
  // What a turning soldier keeps of its rotation: (0, heading, 0).
  struct Case {
    Vector3 direction;
    float heading;
  };
  // The heading is the angle from forward towards the right, whatever the length: (0.5, 0, 2)
  // gives atan(0.25), about 14.0362 degrees. Left reads 270, not -90.
  for (const Case& c : {Case{{1, 0, 1}, 45}, Case{{-1, 0, 0}, 270}, Case{{0, 0, -3}, 180}, Case{{0.5f, 0, 2}, 14.0362f}}) {
    const Vector3 e = Quaternion::look_rotation(c.direction).to_euler();
    EXPECT_NEAR(e.x, 0, 1e-3f);
    EXPECT_NEAR(e.y, c.heading, 1e-3f) << c.direction;
    EXPECT_NEAR(e.z, 0, 1e-3f);
  }
}

TEST(Quaternion, LookRotationFacesTheDirectionAndStaysLevel) {
  // Includes straight up, straight down and nearly vertical directions, where the default up gives
  // little or no help in finding the right side.
  const Vector3 directions[] = {{0, 0, 1}, {3, 0, 4}, {-1, 2, -0.5f}, {0, -1, 1e-3f},
                                {0, 5, 0}, {0, -2, 0}, {1e-3f, 1, 0}};
  for (const Vector3 d : directions) {
    const Quaternion q = Quaternion::look_rotation(d);
    EXPECT_TRUE(vec_near(q * Vector3::forward(), d.normalized())) << d;
    // A right side without height means no roll; the next check asks for unit length, which the
    // product with a vector needs to keep lengths.
    EXPECT_NEAR((q * Vector3::right()).y, 0, 1e-5f) << d << ": rolled";
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-5f);
  }
  // An explicit up is honoured.
  const Quaternion sideways = Quaternion::look_rotation(Vector3::forward(), Vector3::right());
  EXPECT_TRUE(vec_near(sideways * Vector3::up(), Vector3::right()));
  // Looking straight up: the pitch is -90 and the right side is kept.
  EXPECT_TRUE(same_rotation(Quaternion::look_rotation(Vector3::up()), Quaternion::euler(-90, 0, 0)));
  EXPECT_EQ(Quaternion::look_rotation(Vector3::zero()), Quaternion::identity());
  // Here up lies along the direction and cannot fix the roll, so the test asks only for finite
  // components.
  EXPECT_TRUE(Quaternion::look_rotation(Vector3::right(), Vector3::right()).is_finite());
}

TEST(Quaternion, FromToRotationTurnsOneDirectionIntoTheOther) {
  struct Case {
    Vector3 from, to;
  };
  // Two of the pairs are exact opposites. Their cross product is zero and many axes would do, so
  // only the turned direction is checked, not the rotation chosen. Lengths differ in places
  // because they must not matter.
  const Case cases[] = {{{0, 0, 1}, {1, 0, 0}}, {{1, 2, 3}, {-2, 0.5f, 1}}, {{0, 0, 2}, {0, 0, -1}},
                        {{1, 0, 0}, {-1, 0, 0}}, {{0, 1, 0}, {0, 3, 0}}};
  for (const Case& c : cases) {
    const Quaternion q = Quaternion::from_to_rotation(c.from, c.to);
    EXPECT_TRUE(vec_near(q * c.from.normalized(), c.to.normalized())) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(Quaternion::from_to_rotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
}

TEST(Quaternion, AngleBetweenRotations) {
  const Quaternion yaw90 = Quaternion::euler(0, 90, 0);
  EXPECT_NEAR(angle(Quaternion::identity(), yaw90), 90, 1e-4f);
  EXPECT_NEAR(angle(yaw90, -yaw90), 0, 1e-4f);  // same rotation, other sign
  // A turn of 270 one way is 90 the other way; the angle between rotations does not exceed 180.
  EXPECT_NEAR(angle(Quaternion::identity(), Quaternion::euler(0, 270, 0)), 90, 1e-3f);
  // Half of 0.01 degrees has a cosine that rounds to 1 in float, so an angle taken from the cosine
  // alone would come out as 0.
  EXPECT_NEAR(angle(Quaternion::identity(), Quaternion::angle_axis(0.01f, Vector3::up())), 0.01f, 1e-4f);
  EXPECT_NEAR(angle(Quaternion::identity(), Quaternion::euler(180, 0, 0)), 180, 1e-4f);
}

TEST(Quaternion, SlerpEndsAndMiddle) {
  const Quaternion a = Quaternion::euler(0, 10, 0), b = Quaternion::euler(0, 100, 0);
  // Ends are exact, and t outside 0 to 1 is clamped to them.
  EXPECT_EQ(slerp(a, b, 0), a);
  EXPECT_EQ(slerp(a, b, 1), b);
  EXPECT_EQ(slerp(a, b, -3), a);
  EXPECT_EQ(slerp(a, b, 3), b);
  EXPECT_TRUE(same_rotation(slerp(a, b, 0.5f), Quaternion::euler(0, 55, 0)));
  EXPECT_TRUE(same_rotation(slerp(a, -b, 0.5f), Quaternion::euler(0, 55, 0)));  // shortest path either sign
  // A quarter of the 90 degrees between them is 22.5, added to 10.
  EXPECT_TRUE(same_rotation(slerp(a, b, 0.25f), Quaternion::euler(0, 32.5f, 0)));
  // The short way from 350 to 10 degrees passes through 0, not 180.
  EXPECT_TRUE(same_rotation(slerp(Quaternion::euler(0, 350, 0), Quaternion::euler(0, 10, 0), 0.5f),
                            Quaternion::identity()));
  EXPECT_TRUE(same_rotation(Quaternion::lerp(a, b, 0.5f), Quaternion::euler(0, 55, 0)));
  // Only 0.001 degrees apart: the usual slerp formula divides by the sine of the angle, which is
  // almost zero here.
  const Quaternion nearly = Quaternion::euler(0, 10.001f, 0);
  EXPECT_TRUE(slerp(a, nearly, 0.5f).is_finite());
}

TEST(Quaternion, RotateTowardsIsLimitedAndLandsExactly) {
  const Quaternion from = Quaternion::identity(), to = Quaternion::euler(0, 90, 0);
  const Quaternion step = rotate_towards(from, to, 30);
  EXPECT_NEAR(angle(from, step), 30, 1e-3f);
  EXPECT_NEAR(angle(step, to), 60, 1e-3f);
  EXPECT_EQ(rotate_towards(from, to, 90), to);
  EXPECT_EQ(rotate_towards(from, to, 500), to);
  // Zero and negative limits leave the rotation alone; a negative one does not turn it away from
  // the target.
  EXPECT_EQ(rotate_towards(from, to, 0), from);
  EXPECT_EQ(rotate_towards(from, to, -10), from);

  Quaternion turning = from;
  int steps = 0;
  // Comparing with != works only because the last step returns the target itself; the cap of 100
  // keeps a near miss from looping forever.
  while (turning != to && steps < 100) {
    turning = rotate_towards(turning, to, 7);
    ++steps;
  }
  EXPECT_EQ(steps, 13);  // 12 full steps of 7 degrees, then the last 6
}

}  // namespace
