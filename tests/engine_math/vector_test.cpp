/*
 * Checks the vector helpers against hand-worked values: angles, normalizing, stepping, projecting
 * and printing. Exact equality is asked where a result is clamped or simple, and a tolerance where
 * square roots or trigonometry round it. Degenerate input, such as a zero vector, must give a
 * plain answer instead of NaN.
 */
#include <sstream>

#include "near.h"

using namespace engine;

namespace {

TEST(Vector3, AngleBetweenDirections) {
  struct Case {
    Vector3 a, b;
    float degrees;
  };
  const Case cases[] = {
      {Vector3::forward(), Vector3::right(), 90},
      {Vector3::forward(), Vector3::forward() * 7, 0},
      {Vector3::forward(), Vector3::back(), 180},
      {Vector3{1, 0, 1}, Vector3::right() * 0.1f, 45},
      {Vector3::right(), Vector3{1, 1e-3f, 0}, 0.0572958f},  // small angles stay precise
      {Vector3::zero(), Vector3::right(), 0},
      {Vector3::up(), Vector3{1e-7f, 0, 0}, 0},  // too short to have a direction
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(angle(c.a, c.b), c.degrees, 1e-4f) << c.a << " " << c.b;
    EXPECT_NEAR(Vector3::angle(c.b, c.a), c.degrees, 1e-4f) << c.b << " " << c.a;
  }
}

TEST(Vector3, SignedAngleFollowsPositiveYaw) {
  // A positive turn about up takes forward to right.
  EXPECT_NEAR(signed_angle(Vector3::forward(), Vector3::right(), Vector3::up()), 90, 1e-4f);
  EXPECT_NEAR(signed_angle(Vector3::right(), Vector3::forward(), Vector3::up()), -90, 1e-4f);
  EXPECT_NEAR(signed_angle(Vector3::forward(), Vector3::right(), Vector3::down()), -90, 1e-4f);
}

TEST(Vector3, NormalizedHandlesTinyAndHugeVectors) {
  EXPECT_EQ((Vector3{1e-6f, 0, 0}.normalized()), Vector3::zero());
  // The squares here reach 1.6e41, past the float maximum of about 3.4e38, so summing them in
  // float would give infinity.
  EXPECT_TRUE(vec_near(Vector3{0, 3e20f, 4e20f}.normalized(), Vector3{0, 0.6f, 0.8f}));
  EXPECT_FLOAT_EQ((Vector3{0, 3e20f, 4e20f}.length()), 5e20f);
}

TEST(Vector3, StepsAndProjections) {
  // The step of 2 exceeds the distance of 1, so the move ends on the target without overshooting.
  EXPECT_EQ(move_towards(Vector3::zero(), Vector3{0, 0, 1}, 2), (Vector3{0, 0, 1}));
  EXPECT_TRUE(vec_near(move_towards(Vector3::zero(), Vector3{0, 3, 4}, 1), Vector3{0, 0.6f, 0.8f}));
  EXPECT_TRUE(vec_near(clamp_length(Vector3{0, 3, 4}, 2.5f), Vector3{0, 1.5f, 2}));
  EXPECT_EQ(clamp_length(Vector3{0, 3, 4}, 10), (Vector3{0, 3, 4}));
  // The normal has length 5, so the projection must divide its scale out.
  EXPECT_EQ(project_on_plane(Vector3{1, 2, 3}, Vector3::up() * 5), (Vector3{1, 0, 3}));
  EXPECT_EQ(project_on_plane(Vector3{1, 2, 3}, Vector3::zero()), (Vector3{1, 2, 3}));
  EXPECT_EQ(project(Vector3{1, 2, 3}, Vector3::zero()), Vector3::zero());
  // The factor 2 is held to 1; unclamped it would give (4, 8, 12).
  EXPECT_EQ(lerp(Vector3::zero(), Vector3{2, 4, 6}, 2), (Vector3{2, 4, 6}));
}

TEST(Vector3, PrintsAsATriple) {
  std::ostringstream out;
  out << Vector3{1, 2.5f, -3};
  EXPECT_EQ(out.str(), "(1, 2.5, -3)");
}

}  // namespace
