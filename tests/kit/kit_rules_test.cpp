// The kit's arithmetic: health bar steps, blast falloff and shot spread.
#include <gtest/gtest.h>

#include "platform/kit/kit_rules.h"

using namespace engine;

namespace {

// Hit points round up to the next tenth: 55 gives 0.6, while exactly 50 stays at 0.5. From 1
// downwards the fill is a sliver of 0.001 and not 0. The second argument, the present fill of
// 0.42, must not show in these results.
TEST(HealthBarFill, ShowsTheNextTenthAboveTheHitPoints) {
  struct Case {
    float hit_points;
    float fill;
  };
  const Case cases[] = {
      {100, 1.0f}, {99.5f, 1.0f}, {90, 0.9f}, {55, 0.6f}, {50.01f, 0.6f}, {50, 0.5f},
      {10, 0.1f},  {1.5f, 0.1f},  {1, 0.001f}, {0.5f, 0.001f}, {-20, 0.001f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(kit::health_bar_fill(c.hit_points, 0.42f), c.fill) << c.hit_points;
}

TEST(HealthBarFill, AboveOneHundredKeepsTheBarAsItWas) {
  EXPECT_FLOAT_EQ(kit::health_bar_fill(100.5f, 0.42f), 0.42f);
  EXPECT_FLOAT_EQ(kit::health_bar_fill(250, 0.7f), 0.7f);
}

TEST(BlastDamage, FallsOffLinearlyToZeroAtTheRadius) {
  struct Case {
    float distance;
    float damage;
  };
  // 200 * (1 - 2/8) = 150. At 12 m the formula would give -100, which would heal, so it stops at
  // 0.
  const Case cases[] = {{0, 200}, {2, 150}, {4, 100}, {6, 50}, {8, 0}, {12, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(kit::blast_damage(200, 8, c.distance), c.damage) << c.distance;
}

// A radius of 0 would divide by zero, and a NaN distance would turn hit points into NaN; both have
// to end as plain 0.
TEST(BlastDamage, ABlastWithoutRadiusOrWithBadDistanceHurtsNothing) {
  EXPECT_EQ(kit::blast_damage(200, 0, 0), 0);
  EXPECT_EQ(kit::blast_damage(200, -3, 1), 0);
  EXPECT_EQ(kit::blast_damage(200, 8, std::nanf("")), 0);
}

TEST(SpreadDirection, StaysInsideItsConeAndRepeatsForTheSameSeed) {
  // Equal seeds keep the two generators in step as long as each is used once per pass.
  Random a(7), b(7);
  const Vector3 forward{0, 0, 1};
  float widest = 0;
  for (int i = 0; i < 500; ++i) {
    const Vector3 d = kit::spread_direction(forward, 3, a);
    EXPECT_NEAR(d.length(), 1, 1e-4f);
    widest = std::max(widest, Vector3::angle(forward, d));
    EXPECT_EQ(d, kit::spread_direction(forward, 3, b));
  }
  // The extra 0.01 degrees allows for rounding in the angle.
  EXPECT_LE(widest, 3.01f);
  EXPECT_GT(widest, 1.5f);  // it does spread
  // With no spread the direction still comes back at unit length: {0, 2, 0} becomes {0, 1, 0}.
  EXPECT_EQ(kit::spread_direction({0, 2, 0}, 0, a), (Vector3{0, 1, 0}));
}

}  // namespace
