// The player's weapons: fire rate, magazine and reload, shots that hurt
// what they hit, the inventory's start and switches, and mouse look.
#include <gtest/gtest.h>

#include "kit/kit_fixture.h"

using namespace engine;
using kit_test::Range;
using kit_test::RangeOptions;

namespace {

// Places one target ten units ahead of the player on +Z with 1000 hit points, enough to outlast
// the shots.
RangeOptions with_target() {
  return {.extra = [](World& w) { kit_test::make_npc(w, "Target", {0, 0, 10}, 1000); }};
}

TEST(WeaponFire, AHeldTriggerFiresAtTheFireRateAndEveryShotHurtsTheTarget) {
  Range range(with_target());
  kit::WeaponBehavior& rifle = range.rifle();
  // The interval is 12.6 frames long, so shots fall 13 frames apart. A rate that ended exactly on
  // a frame would leave the count to rounding.
  rifle.fireRate = 0.21f;  // frames 1, 14, 27, 40 and 53 of a second at 60 frames
  rifle.damage = 10;
  range.step();
  range.input().press("Fire1");
  range.seconds(1);
  EXPECT_EQ(rifle.shotsFired, 5);
  EXPECT_EQ(rifle.bulletsLeft, 25);
  // Five shots of 10 take 50 from 1000, so a shot that missed or hit twice would show.
  EXPECT_FLOAT_EQ(range.component<kit::CharacterDamage>("Target").hitPoints, 950);
  EXPECT_TRUE(rifle.firing);
  range.input().release("Fire1");
  range.seconds(0.5);
  EXPECT_FALSE(rifle.firing);
}

TEST(WeaponFire, AnEmptyMagazineClicksAndReloadsFromTheSpareAmmunition) {
  Range range;
  kit::WeaponBehavior& rifle = range.rifle();
  rifle.emptySnd = range.clip("empty");
  rifle.fireSnd = range.clip("shot");
  rifle.fireRate = 0.21f;
  // Seven rounds in all, followed to the last: three are fired, three spares refill the magazine
  // and leave one, and that one replaces the single shot fired later.
  rifle.bulletsPerClip = 3;
  rifle.bulletsLeft = 3;
  rifle.ammo = 4;
  rifle.reloadTime = 1;
  range.step();

  range.input().press("Fire1");
  // This is 45 frames. Shots go off on frames 1, 14 and 27, and on frame 40 the held trigger finds
  // the magazine empty, which clicks once and starts the reload.
  range.seconds(0.75);
  EXPECT_EQ(rifle.shotsFired, 3);
  EXPECT_EQ(range.sounds_of("shot"), 3);
  EXPECT_EQ(range.sounds_of("empty"), 1);
  EXPECT_TRUE(rifle.reloading);
  range.input().release("Fire1");
  // The reload began about five frames before the release, so one more second is enough to finish
  // it.
  range.seconds(1);
  EXPECT_FALSE(rifle.reloading);
  EXPECT_EQ(rifle.bulletsLeft, 3);
  EXPECT_EQ(rifle.ammo, 1);

  rifle.Reload();
  EXPECT_FALSE(rifle.reloading) << "a full magazine needs no reload";
  // One shot leaves two rounds, so the reload takes just the last spare and the magazine is full
  // again at 3.
  range.tap("Fire1");
  range.tap("Reload");
  range.seconds(1.1);
  EXPECT_EQ(rifle.bulletsLeft, 3);
  EXPECT_EQ(rifle.ammo, 0);

  rifle.bulletsLeft = 0;
  range.seconds(0.3);
  range.tap("Fire1");
  EXPECT_FALSE(rifle.reloading) << "nothing left to reload with";
  // Three from the held trigger and one from the tap; pulling the trigger on an empty magazine
  // counts no shot.
  EXPECT_EQ(rifle.shotsFired, 4);
}

TEST(WeaponFire, NothingHappensWhileTheGameIsPausedOrThePlayerIsDead) {
  Range range;
  kit::WeaponBehavior& rifle = range.rifle();
  range.step();
  range.world().time().time_scale = 0;
  range.input().press("Fire1");
  range.step(10);
  EXPECT_EQ(rifle.shotsFired, 0);
  range.world().time().time_scale = 1;
  // The trigger is still held from the paused part, so the player has to die before the next frame
  // or that frame would fire.
  range.body().Die();
  range.step(10);
  EXPECT_EQ(rifle.shotsFired, 0);
}

TEST(WeaponInventory, StartsWithTheHookedWeaponAndAnnouncesOnlyLaterSwitches) {
  Range range;
  std::vector<int> announced;
  // Hooks go in before the first frame, because that is when the inventory picks its starting
  // weapon.
  range.hooks().starting_weapon = [](kit::WeaponInventory&) { return 1; };
  range.hooks().on_weapon_switched = [&](kit::WeaponInventory&, int i) { announced.push_back(i); };
  range.step();
  kit::WeaponInventory& inventory = range.inventory();
  EXPECT_EQ(inventory.currentWeapon, 1);
  EXPECT_TRUE(range.object("Main Camera/Weapons/Pistol").active_self());
  EXPECT_FALSE(range.object("Main Camera/Weapons/Rifle").active_self());
  EXPECT_TRUE(announced.empty());

  // Number keys count from 1 and weapon indexes from 0, so key 1 draws the rifle at index 0. The
  // index changes at once, while the weapon's object appears later, when the draw is over.
  range.tap("1");
  EXPECT_EQ(inventory.currentWeapon, 0);
  EXPECT_EQ(announced, (std::vector<int>{0}));
  EXPECT_FALSE(range.object("Main Camera/Weapons/Rifle").active_self()) << "still being drawn";
  range.seconds(0.4);
  EXPECT_TRUE(range.object("Main Camera/Weapons/Rifle").active_self());
  EXPECT_FALSE(range.object("Main Camera/Weapons/Pistol").active_self());

  range.pistol().owned = false;
  // Both ways of switching are tried, stepping to the next weapon and asking for it by key.
  // Neither may change the index or announce anything.
  range.tap("NextWeapon");
  range.tap("2");
  EXPECT_EQ(inventory.currentWeapon, 0) << "a weapon not owned is skipped";
  EXPECT_EQ(announced.size(), 1u);
}

TEST(WeaponInventory, AStartingWeaponThatIsNotOwnedFallsBackToAnOwnedOne) {
  // Start 0 names the rifle while just the pistol is owned, so 1 is expected. Starts 7 and -3 lie
  // outside the list while just the rifle is owned, so 0 is expected.
  for (int start : {0, 7, -3}) {
    Range range;
    range.rifle().owned = start != 0;
    range.pistol().owned = start == 0;
    range.hooks().starting_weapon = [start](kit::WeaponInventory&) { return start; };
    range.step();
    const int expected = start == 0 ? 1 : 0;
    EXPECT_EQ(range.inventory().currentWeapon, expected) << "start " << start;
    EXPECT_NE(range.inventory().CurrentWeaponBehavior(), nullptr);
  }
}

TEST(MouseLook, TakesItsSensitivityFromTheGameOrKeepsItsOwnAndTurnsByInputTimesTimeScale) {
  struct Case {
    bool hooked;
    float value;
    float expected;
  };
  for (const Case c : {Case{false, 0, 3.0f}, Case{true, 1.5f, 1.5f}}) {
    Range range;
    if (c.hooked) range.hooks().look_sensitivity = [v = c.value](kit::MouseLook&) { return v; };
    range.step();
    auto& look = range.component<kit::MouseLook>("Main Camera");
    EXPECT_FLOAT_EQ(look.sensitivityAmt, c.expected);
    // The static value is shared by all instances and outlives the range, so the second pass must
    // overwrite the 3.0 left by the first.
    EXPECT_FLOAT_EQ(kit::MouseLook::sensitivity, c.expected);

    range.world().time().time_scale = 0.5f;
    range.input().set_axis("Mouse X", 2);
    range.step();
    // The axis goes back to 0 so that the turn is counted for one frame: 2 * 3.0 * 0.5 = 3 degrees
    // without the hook, 2 * 1.5 * 0.5 = 1.5 with it.
    range.input().set_axis("Mouse X", 0);
    range.step();
    EXPECT_NEAR(look.rotationX, 2 * c.expected * 0.5f, 1e-4f);
    const Vector3 forward = range.object("Main Camera").transform().forward();
    // Checks the direction the camera really faces, not just the stored number: the signed angle
    // from +Z about the up axis has to match it.
    EXPECT_NEAR(Vector3::signed_angle({0, 0, 1}, forward, Vector3::up()), look.rotationX, 0.01f);
  }
}

}  // namespace
