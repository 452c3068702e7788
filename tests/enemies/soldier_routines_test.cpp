// The soldier's behaviour routines: the attack range after an attack, the
// engagement (turn, aiming pause, shot, recovery), the shoot-range boundary,
// searching and giving up, alert and taunts, turns and footsteps.
#include <gtest/gtest.h>

#include "enemies/soldier_fixture.h"

using namespace engine;
using enemies_test::Yard;
using enemies_test::YardOptions;

namespace {

// A soldier 10 m from the player, facing it, standing watch at its post and
// targeting the player's body, spawned a second into the scene.
class Engagement : public Yard {
 public:
  // SpawnNPC is left to the test, so fields changed after this constructor are in place before the
  // soldier's routines start.
  explicit Engagement(YardOptions o = {}) : Yard(o) {
    seconds(1);
    soldier().factionNum = 2;
    soldier().standWatch = true;
    aim_at_body();
  }
  // Steps frame by frame until the condition holds; false after `limit` seconds.
  template <class F>
  bool run_until(F done, double limit) {
    // The limit counts scene time, not real time. The condition is tested only after a step, so
    // one that already holds on entry still costs one frame.
    const double end = world().time().time + limit;
    while (world().time().time < end) {
      step();
      if (done()) return true;
    }
    return false;
  }
};

TEST(SoldierRoutines, AfterAnAttackTheRangeIsSixFoldForSixSeconds) {
  Yard yard;
  yard.seconds(1);
  auto& s = yard.soldier();
  s.standWatch = true;
  // Stamped before SpawnNPC, because the widened range is checked straight after the spawn, with
  // no frame in between.
  s.attackedTime = yard.now();
  s.SpawnNPC();
  EXPECT_EQ(s.attackRangeAmt, 180);
  // 5.5 s after the attack the range is still 6 x 30 = 180. Another 0.7 s makes 6.2 s, past the
  // six, and it is back to 30.
  yard.seconds(5.5);
  EXPECT_EQ(s.attackRangeAmt, 180);
  yard.seconds(0.7);
  EXPECT_EQ(s.attackRangeAmt, 30);
}

TEST(SoldierRoutines, AtTenMetresItStopsTurnsAimsForAThirdOfASecondAndRecovers) {
  Engagement yard;
  auto& s = yard.soldier();
  s.SpawnNPC();
  // attackFinished turning false marks the start of a shot. The gun itself fires only after the
  // aiming pause, so the two moments are timed separately.
  ASSERT_TRUE(yard.run_until([&] { return !s.attackFinished; }, 3)) << "a shot starts";
  const double shot_start = yard.world().time().time;
  EXPECT_TRUE(s.turning) << "the attack started a turn";
  EXPECT_EQ(s.speedAmt, 0);
  EXPECT_TRUE(yard.anim().get_bool("Attacking"));
  EXPECT_TRUE(yard.agent().is_stopped());

  ASSERT_TRUE(yard.run_until([&] { return yard.gun().shotsFired > 0; }, 1));
  const double fired = yard.world().time().time;
  // The times are read after whole frames, so the pause may be off by up to a frame and a half,
  // 0.025 s at 60 frames a second.
  EXPECT_NEAR(fired - shot_start, 0.35, 1.5 / 60);
  // The tolerance of 0.001 s is far below one frame, so attackTime has to be set in the very frame
  // of the shot.
  EXPECT_NEAR(s.attackTime, fired + 2, 1e-3);

  ASSERT_TRUE(yard.run_until([&] { return s.attackFinished; }, 2));
  const double recovered = yard.world().time().time;
  // The recovery lasts at least 0.35 s and at most 0.35 + 0.75 = 1.1 s, plus the frame tolerance.
  // That is less than the 2 s put into attackTime, so no second shot may fall within it.
  EXPECT_GE(recovered - fired, 0.35 - 1e-3);
  EXPECT_LE(recovered - fired, 0.35 + 0.75 + 1.5 / 60);
  EXPECT_EQ(yard.gun().shotsFired, 1) << "no second shot during the recovery pause";
  EXPECT_FALSE(yard.anim().get_bool("Attacking"));
}

TEST(SoldierRoutines, ExactlyAtTheShootRangeItTurnsButDoesNotFire) {
  Engagement yard;
  auto& s = yard.soldier();
  s.target.reset();  // nothing to perceive while it settles at its post
  s.SpawnNPC();
  yard.seconds(1.5);
  yard.aim_at_body();
  // Measured only after the soldier has settled, since any step it took would change the distance.
  // With range and distance equal, a range test that let equality through would fire here.
  s.shootRange = Vector3::distance(s.transform().position(), yard.player().position());
  EXPECT_TRUE(yard.run_until([&] { return s.turning; }, 1)) << "it turns to the player";
  // Two seconds is well over the 0.35 s aiming pause, so a shot that had been started would show
  // up in the count.
  yard.seconds(2);
  EXPECT_EQ(yard.gun().shotsFired, 0);
  EXPECT_TRUE(s.attackFinished);
}

TEST(SoldierRoutines, OutOfSightItSearchesUntilTheTimeoutThenGivesUpAndStandsWatchAgain) {
  Engagement yard({.soldier_at = {-10, 0, 10}, .facing = {-10, 0, 0}});
  auto& s = yard.soldier();
  yard.player().set_position({-10.5f, 0, 0});  // behind the wall
  s.searchMask = kAllLayers;
  s.runSpeed = 0.5f;  // slow enough not to walk round the wall
  s.pickNextDestDist = 1;
  s.heardPlayer = true;
  s.alertTaunt = true;
  yard.seconds(0.5);
  // timeout is a point in scene time, not a duration. The copy below keeps the value set here for
  // the later comparison, whatever the soldier writes to the field.
  s.timeout = yard.now() + 3;
  const float give_up = s.timeout;
  s.SpawnNPC();
  // Counted after SpawnNPC, so the number includes the attack routine whose end is checked below.
  const size_t attacking = yard.routines();

  yard.seconds(1);
  // Losing sight does not drop the target at once: it is kept, and run to, until the timeout.
  EXPECT_EQ(s.target.get(), &yard.player());
  EXPECT_FALSE(s.targetVisible);
  EXPECT_EQ(yard.agent().speed, 0.5f) << "running to the target";
  EXPECT_LT(Vector3::distance(yard.agent().destination(), yard.player().position()), 1.0f);

  // One of the three seconds has already passed, so giving up is due about 2 s from here, within
  // the limit.
  ASSERT_TRUE(yard.run_until([&] { return s.target.get() == nullptr; }, 3));
  EXPECT_GE(yard.now(), give_up);
  EXPECT_FALSE(s.heardPlayer);
  EXPECT_FALSE(s.alertTaunt);
  EXPECT_EQ(s.speedAmt, 0);
  EXPECT_EQ(yard.routines(), attacking) << "the attack routine ends only in the next cycle";
  // Giving up only clears the target. The attack routine ends when it next looks, which 0.35 s is
  // enough for, and the count falls by one.
  yard.seconds(0.35);
  EXPECT_EQ(yard.routines(), attacking - 1);
  yard.seconds(0.3);
  EXPECT_EQ(s.speedAmt, s.walkSpeed) << "back on watch, walking to its post";
}

TEST(SoldierRoutines, AnAlertComesFirstThenTauntsOnceTheDelayHasPassed) {
  Engagement yard;
  auto& s = yard.soldier();
  s.huntPlayer = true;
  s.shootRange = 0;  // keep it chasing, not shooting
  s.alertSnds = {yard.clip("alert")};
  s.tauntSnds = {yard.clip("taunt")};
  s.tauntChance = 1;
  s.tauntDelay = 0.5f;
  s.alertVol = 0.3f;
  // Starts on the other side, so that the change to faction 2 can be seen.
  s.factionNum = 1;
  s.target.reset();
  s.SpawnNPC();
  EXPECT_EQ(s.factionNum, 2) << "hunt mode hunts whatever the scene set";
  EXPECT_EQ(s.target.get(), &yard.player());
  EXPECT_EQ(s.targetEyeHeight, 0.5f);
  EXPECT_EQ(yard.sounds_of("alert"), 1);
  EXPECT_EQ(yard.sounds_of("taunt"), 0);
  EXPECT_EQ(yard.component<AudioSource>("Soldier").volume, 0.3f);
  EXPECT_TRUE(s.alertTaunt);
  // 0.35 s is short of the 0.5 s delay. With the next 0.3 s it makes 0.65 s, so the taunt must
  // fall between the two checks.
  yard.seconds(0.35);
  EXPECT_EQ(yard.sounds_of("taunt"), 0) << "within the taunt delay";
  yard.seconds(0.3);
  EXPECT_EQ(yard.sounds_of("taunt"), 1);
  EXPECT_EQ(yard.sounds_of("alert"), 1);
  // Read after the taunt, so this is the pitch left by the last sound played.
  const float pitch = yard.component<AudioSource>("Soldier").pitch;
  EXPECT_GE(pitch, 0.94f);
  EXPECT_LE(pitch, 1.0f);
}

TEST(SoldierRoutines, ATurnTowardsAPointOnAWorldAxisEndsAtOnce) {
  Yard yard({.soldier_at = {0, 0, 10}, .facing = {5, 0, 10}});
  auto& s = yard.soldier();
  const Quaternion before = s.transform().rotation();
  // From (0, 0, 10) the way to the point is (0, 0, 10), along +Z, while the soldier faces +X. A
  // real turn would therefore change the rotation compared below.
  s.start_routine(s.RotateTowards({0, 0, 20}, 20, 2, false), "RotateTowards");
  EXPECT_FALSE(s.turning);
  yard.step();
  EXPECT_EQ(s.transform().rotation(), before);

  // Here the direction is (3, 0, 4), on no axis, so the turn does run. start_routine runs the
  // routine's first part at once, which is why turning is already set before a frame is stepped.
  s.start_routine(s.RotateTowards({3, 0, 14}, 20, 2, false), "RotateTowards");
  EXPECT_TRUE(s.turning);
  yard.seconds(2.1);
  EXPECT_FALSE(s.turning);
  EXPECT_NEAR(Vector3::angle(s.transform().forward(), Vector3{3, 0, 4}), 0, 1);
  // The soldier turns about the vertical only and must not end up tilted.
  EXPECT_NEAR(s.transform().euler_angles().x, 0, 1e-3);
}

TEST(SoldierRoutines, FootstepsFollowTheRunPaceAndStopWhileStanding) {
  Yard yard;
  auto& s = yard.soldier();
  s.footSteps = {yard.clip("step")};
  s.runStepTime = 0.4f;
  yard.agent().set_destination({0.5f, 0, 40});
  yard.step();
  s.SetSpeed(6);
  s.start_routine(s.PlayFootSteps(), "PlayFootSteps");
  // 1.9 s lies between the fifth step at 1.6 s and a sixth due at 2.0 s, so a small timing error
  // cannot change the count.
  yard.seconds(1.9);
  EXPECT_EQ(yard.sounds_of("step"), 5);  // at 0, 0.4, 0.8, 1.2 and 1.6 s
  EXPECT_EQ(s.footstepsFx->volume, s.footStepVol);
  s.SetSpeed(0);
  // At the 0.4 s pace this second would hold steps at 2.0, 2.4 and 2.8 s, so an unchanged count
  // shows that they stopped.
  yard.seconds(1);
  EXPECT_EQ(yard.sounds_of("step"), 5);
}

}  // namespace

namespace {

TEST(SoldierRoutines, AShotNearASoldierOnWatchIsHeardAndAnsweredWithFire) {
  // Its back to the player, 12 m away: it cannot see the player, only hear it.
  Yard yard({.soldier_at = {0.5f, 0, 12}, .facing = {0.5f, 0, 40}});
  // No target is set here, so the soldier has to find the player by itself.
  auto& s = yard.soldier();
  s.factionNum = 2;
  s.standWatch = true;
  s.searchMask = kAllLayers;
  yard.gun().damage = 5;
  yard.seconds(1);
  s.SpawnNPC();
  yard.seconds(3);
  EXPECT_EQ(yard.gun().shotsFired, 0) << "the player behind it is not seen";
  // Taken after the quiet three seconds, so a loss can only come from what follows the shot.
  const float health = yard.body().hitPoints;
  yard.input().press("Fire1");
  yard.step(2);
  yard.input().release("Fire1");
  yard.seconds(4);
  // Either mark will do, because heardPlayer is cleared again when a soldier gives up its search.
  EXPECT_TRUE(s.heardPlayer || s.timeout > 0);
  EXPECT_GT(yard.gun().shotsFired, 0);
  EXPECT_LT(yard.body().hitPoints, health) << "it fired back and hit";
}

}  // namespace
