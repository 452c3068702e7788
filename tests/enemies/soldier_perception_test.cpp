// The soldier's perception: the start delay, hearing, the lean switch and
// its boundaries, the range, the cast against searchMask, the behind test,
// and the factions.
#include <gtest/gtest.h>

#include <cmath>

#include "enemies/soldier_fixture.h"

using namespace engine;
using enemies_test::Yard;
using enemies_test::YardOptions;

namespace {

// A soldier of faction 2, 10 m north of the player and facing it, some
// seconds into the scene, spawned long enough ago to perceive.
class Listening : public Yard {
 public:
  // The four seconds give the tests a past in which to place shots and drops. With the spawn time
  // at 0 the one-second start delay is over, and faction 2 makes the soldier react to the player.
  explicit Listening(YardOptions o = {}) : Yard(o) {
    seconds(4);
    perceive_from(0);
    soldier().factionNum = 2;
  }
  // The rifle started firing this long ago.
  void shot(float ago, bool silent = false) {
    // Nothing is fired: hearing works from the weapon's start time and silent flag, so setting
    // these two fields is enough.
    rifle().shootStartTime = now() - ago;
    rifle().silentShots = silent;
  }
};

TEST(SoldierPerception, WithinASecondOfTheSpawnNothingChanges) {
  Listening yard;
  yard.perceive_from(yard.now() - 0.9f);
  yard.shot(0.5f);
  // Set to true so that an early return can be told from a full pass, which would clear it for
  // lack of a target.
  yard.soldier().targetVisible = true;
  yard.soldier().CanSeeTarget();
  EXPECT_FALSE(yard.soldier().heardPlayer);
  EXPECT_EQ(yard.soldier().target.get(), nullptr);
  EXPECT_TRUE(yard.soldier().targetVisible);
}

// Both time limits are tested close to their edges: a shot counts while it is less than 2 s old,
// and a drop deafens the soldier for a time that ends between 2.4 and 2.6 s. The player is about
// 10 m away, so a listen range of 30 reaches it and 9 does not.
TEST(SoldierPerception, HearsRecentLoudShotsOnlyAndNotJustAfterADrop) {
  struct Case {
    const char* name;
    float shot_ago;
    bool silent;
    float dropped_ago;
    float listen_range;
    bool heard;
  };
  const Case cases[] = {
      {"a shot 1.9 s ago", 1.9f, false, 10, 30, true},
      {"a shot 2.0 s ago", 2.0f, false, 10, 30, false},
      {"a silent shot", 0.5f, true, 10, 30, false},
      {"2.4 s after a drop", 0.5f, false, 2.4f, 30, false},
      {"2.6 s after a drop", 0.5f, false, 2.6f, 30, true},
      {"beyond the listen range", 0.5f, false, 10, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Listening yard;
    auto& s = yard.soldier();
    yard.shot(c.shot_ago, c.silent);
    // The scene is only some four seconds old, so the value 10 gives a negative drop time, which
    // simply counts as long past.
    yard.walker().dropTime = yard.now() - c.dropped_ago;
    s.listenRange = c.listen_range;
    s.targetVisible = true;
    s.CanSeeTarget();
    EXPECT_EQ(s.heardPlayer, c.heard);
    // Hearing returns before the sight test; otherwise the sight gate finds no target.
    EXPECT_EQ(s.targetVisible, c.heard);
    if (c.heard) {
      EXPECT_EQ(s.target.get(), &yard.player());
      EXPECT_EQ(s.timeout, yard.now() + 6);
      // A quarter of the player's capsule height, the same value that aim_at_body() sets.
      EXPECT_EQ(s.targetEyeHeight, 0.5f);
      EXPECT_EQ(s.WeaponBehaviorComponent.get(), &yard.rifle());
    }
  }
}

// The recent shot and the lean of 0.5 would each change the target of a soldier of another
// faction, so an unchanged target shows that both are ignored. The full search mask lets the cast
// hit the player's own capsule, which here counts as an obstacle.
TEST(SoldierPerception, FactionOneIgnoresThePlayerUntilAttacked) {
  Listening yard;
  auto& s = yard.soldier();
  s.factionNum = 1;
  s.searchMask = kAllLayers;
  yard.shot(0.5f);
  yard.walker().leanAmt = 0.5f;
  s.heardPlayer = true;  // would allow the lean switch
  yard.aim_at_body();
  s.heardPlayer = false;
  s.CanSeeTarget();
  EXPECT_FALSE(s.heardPlayer);
  EXPECT_EQ(s.target.get(), &yard.player()) << "no lean switch";
  EXPECT_FALSE(s.targetVisible) << "the player's capsule blocks its sight";
  EXPECT_TRUE(s.sightBlocked);

  s.playerAttacked = true;
  // Already having heard the player takes the call past hearing to the sight test; otherwise the
  // recent shot would make it return early. The mask is still full, so the change comes from
  // playerAttacked.
  s.heardPlayer = true;
  yard.walker().leanAmt = 0;
  s.CanSeeTarget();
  EXPECT_TRUE(s.targetVisible);
}

// The switch to the lean point needs a lean above 0.1 either way and a distance above 2 m; the
// switch back needs a lean below 0.1 or a distance below 2 m. On an exact boundary neither applies
// and the target stays as it was, hence the pairs of cases that differ in their start.
TEST(SoldierPerception, TheTargetFollowsALeaningPlayerWithExactBoundaries) {
  enum Start { body, lean };
  struct Case {
    const char* name;
    Start start;
    float lean_amount;
    float distance;  // eye to listening point, along -Z
    bool ends_on_lean;
  };
  const Case cases[] = {
      {"leaning out at 10 m", body, 0.5f, 10, true},
      {"leaning left at 10 m", body, -0.5f, 10, true},
      {"a lean of exactly 0.1 switches neither way (from the body)", body, 0.1f, 10, false},
      {"a lean of exactly 0.1 switches neither way (from the lean)", lean, -0.1f, 10, true},
      {"exactly 2 m switches neither way (from the body)", body, 0.5f, 2, false},
      {"exactly 2 m switches neither way (from the lean)", lean, 0.5f, 2, true},
      {"straightening up", lean, 0.05f, 10, false},
      {"coming closer than 2 m", lean, 0.5f, 1.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Listening yard;
    auto& s = yard.soldier();
    // Eye and listening point at the same height, so the distance is exact.
    s.eyeHeight = 0.5f;
    s.transform().set_position({0.5f, 0, 10});
    yard.player().set_position({0.5f, 0, 10 - c.distance});
    yard.walker().leanAmt = c.lean_amount;
    // The lean switch is open only to a soldier that has heard the player, and setting this also
    // keeps hearing from choosing the target itself.
    s.heardPlayer = true;
    if (c.start == body) {
      yard.aim_at_body();
    } else {
      s.target.reset(&yard.lean_point());
      // The lean point is aimed at directly, with no height added, while the body target adds 0.5.
      // Target and height must change together or the aim point would be wrong.
      s.targetEyeHeight = 0;
    }
    s.CanSeeTarget();
    if (c.ends_on_lean) {
      EXPECT_EQ(s.target.get(), &yard.lean_point());
      EXPECT_EQ(s.targetEyeHeight, 0);
    } else {
      EXPECT_EQ(s.target.get(), &yard.player());
      EXPECT_EQ(s.targetEyeHeight, 0.5f);
    }
  }
}

// The wall spans x from -13 to -7 and stands halfway between soldier and player, so it crosses the
// line of sight in all four cases. Whether it matters depends on the mask. Beyond the attack range
// sightBlocked is set even with an empty mask.
TEST(SoldierPerception, TheCastTestsOnlyTheSearchMaskAndOnlyWithinRange) {
  struct Case {
    const char* name;
    bool mask_all;
    float range_offset;  // attackRangeAmt minus the distance to the aim point
    bool seen;
    bool blocked;
  };
  const Case cases[] = {
      {"an empty mask finds no wall", false, 5, true, false},
      {"the wall blocks the full mask", true, 5, false, true},
      {"exactly at the attack range is still cast", false, 0, true, false},
      {"just beyond the attack range", false, -0.001f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Listening yard({.soldier_at = {-10, 0, 10}, .facing = {-10, 0, 0}});
    auto& s = yard.soldier();
    yard.player().set_position({-10.5f, 0, 0});
    yard.aim_at_body();
    s.heardPlayer = true;  // no listening
    s.searchMask = c.mask_all ? kAllLayers : LayerMask{};
    // Measured after the player has been moved and made the target, because the aim point depends
    // on both.
    const float d = Vector3::distance(s.eye_point(), s.aim_point());
    // An offset of 0 uses the measured distance unchanged, so the case tests exact equality, which
    // still counts as within range.
    s.attackRangeAmt = c.range_offset == 0 ? d : d + c.range_offset;
    s.CanSeeTarget();
    EXPECT_EQ(s.targetVisible, c.seen);
    EXPECT_EQ(s.sightBlocked, c.blocked);
  }
}

TEST(SoldierPerception, APlayerBehindIsUnseenUnlessSprintingOrTheSoldierIsAlert) {
  struct Case {
    const char* name;
    bool sprinting;
    float attacked_ago;
    bool seen;
  };
  const Case cases[] = {
      {"walking behind", false, 100, false},
      {"sprinting behind", true, 100, true},
      {"behind within 6 s after an attack", false, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Listening yard({.facing = {0.5f, 0, 30}});  // facing away from the player
    auto& s = yard.soldier();
    yard.aim_at_body();
    s.playerAttacked = true;
    yard.walker().sprintActive = c.sprinting;
    // With 100 the attack lies far before the scene began, well outside the 6-second alert; 3
    // falls inside it.
    s.attackedTime = yard.now() - c.attacked_ago;
    s.CanSeeTarget();
    EXPECT_EQ(s.targetVisible, c.seen);
    // The flag is more than geometry: it stays false when sprinting or alertness lets the soldier
    // notice the player. The direction test below confirms that the player is behind in all three
    // cases.
    EXPECT_EQ(s.playerIsBehind, !c.seen);
    EXPECT_LT(Vector3::dot(s.targetDirection, s.transform().forward()), -0.45f);
  }
}

TEST(SoldierPerception, AHiddenTargetIsDroppedAndSearchingWithoutATargetClearsTheTimeout) {
  Listening yard;
  auto& s = yard.soldier();
  GameObject& decoy = yard.world().create_object("Decoy");
  s.target.reset(&decoy.transform());
  decoy.set_active(false);
  s.targetVisible = true;
  s.CanSeeTarget();
  EXPECT_EQ(s.target.get(), nullptr);
  EXPECT_FALSE(s.targetVisible);

  s.timeout = 99;
  s.damaged = true;
  s.attackFinished = false;
  // The first half has left the soldier without a target, which this part needs. An unfinished
  // shot makes the call return before it touches the timeout; once the shot is over, the same call
  // clears both timeout and damaged.
  s.SearchTarget();
  EXPECT_EQ(s.timeout, 99) << "nothing happens during a shot";
  s.attackFinished = true;
  s.SearchTarget();
  EXPECT_EQ(s.timeout, 0);
  EXPECT_FALSE(s.damaged);
}

}  // namespace
