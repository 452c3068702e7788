// Automatic fire: over flesh the crosshair turns red and the weapon fires at
// its own rate; a wall leaves the colour, the sky turns it white; it is off
// with the scope range on or "AutoFire" not 1.
#include <gtest/gtest.h>

#include "enemies/auto_fire.h"
#include "kit/kit_fixture.h"

using namespace engine;
using kit_test::Range;
using kit_test::RangeOptions;

namespace {

// Flesh straight ahead, a wall to the east, open sky above.
RangeOptions flesh_wall_and_sky(bool scope_on = false) {
  return {.scope_range_on = scope_on, .extra = [](World& w) {
            kit_test::make_npc(w, "Target", {0, 0, 10}, 1000);
            kit_test::make_box(w, "Wall", {10, 2, 0}, {1, 4, 10});
          }};
}

void look(Range& range, float yaw, float pitch) {
  auto& mouse = range.component<kit::MouseLook>("Main Camera");
  mouse.rotationX = yaw;
  mouse.rotationY = pitch;
  range.step(2);  // turned, and the camera placed
}

TEST(AutoFire, FiresAtFleshAtTheWeaponsRateAndTheCrosshairKeepsItsColourOverAWall) {
  Range range(flesh_wall_and_sky());
  range.world().prefs().set_int("AutoFire", 1);
  kit::WeaponBehavior& rifle = range.rifle();
  rifle.fireRate = 0.21f;
  range.step();
  range.body().crosshairShown = false;

  range.seconds(1);
  EXPECT_EQ(rifle.shotsFired, 5) << "no faster than the fire rate, with no button held";
  EXPECT_EQ(range.body().crosshairColor, Color::red());
  EXPECT_TRUE(range.body().crosshairShown);

  look(range, 90, 0);
  const int shots = rifle.shotsFired;
  range.seconds(1);
  EXPECT_EQ(rifle.shotsFired, shots) << "a wall is not flesh";
  EXPECT_EQ(range.body().crosshairColor, Color::red()) << "and leaves the colour alone";

  look(range, 0, 60);
  EXPECT_EQ(range.body().crosshairColor, Color::white()) << "the sky clears it";
  EXPECT_EQ(rifle.shotsFired, shots);
}

TEST(AutoFire, StaysOffWithTheScopeRangeOnOrWithoutTheSetting) {
  struct Case {
    const char* what;
    bool scope_on;
    int setting;  // -1: missing
  };
  const Case cases[] = {
      {"scope range on", true, 1}, {"setting missing", false, -1}, {"setting 0", false, 0}, {"setting 2", false, 2}};
  for (const Case& c : cases) {
    Range range(flesh_wall_and_sky(c.scope_on));
    if (c.setting >= 0) range.world().prefs().set_int("AutoFire", c.setting);
    range.step();
    range.body().crosshairColor = Color::blue();
    range.seconds(1);
    EXPECT_EQ(range.rifle().shotsFired, 0) << c.what;
    EXPECT_EQ(range.body().crosshairColor, Color::blue()) << c.what;
  }
}

TEST(AutoFire, ASceneWithoutAScopeRangeCountsItAsOffAndSaysSoOnce) {
  Range range(flesh_wall_and_sky());
  range.world().prefs().set_int("AutoFire", 1);
  range.object("ScopeRange").set_active(false);
  range.world().destroy_immediate(range.object("ScopeRange"));
  range.seconds(0.5);
  EXPECT_GT(range.rifle().shotsFired, 0);
  int reports = 0;
  for (const LogLine& line : range.world().log().lines()) reports += line.text.find("no scope range") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

}  // namespace
