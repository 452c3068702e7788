// The player's walker: walking on the capsule mover, sprinting, postures
// and their capsule heights, and leaning with its lean object.
#include <gtest/gtest.h>

#include "kit/kit_fixture.h"

using namespace engine;
using kit_test::Range;

namespace {

TEST(PlayerWalker, WalksForwardOnTheGroundAndSprintsOnlyWhileMovingForward) {
  Range range;
  range.step();
  kit::PlayerWalker& walker = range.walker();
  range.input().set_axis("Vertical", 1);
  range.seconds(1);
  // Kept as the starting point for the sprint, whose distance is measured from here. One second of
  // movement covers about as many units as the speed says, and 0.3 allows for getting up to speed.
  const float walked = range.object("Player").transform().position().z;
  EXPECT_NEAR(walked, walker.walkSpeed, 0.3f);
  EXPECT_NEAR(range.object("Player").transform().position().y, 0, 0.05f) << "on the ground";
  EXPECT_TRUE(walker.grounded);
  EXPECT_FALSE(walker.sprintActive);

  range.input().press("Sprint");
  range.seconds(1);
  EXPECT_TRUE(walker.sprintActive);
  EXPECT_NEAR(range.object("Player").transform().position().z - walked, walker.sprintSpeed, 0.3f);
  // Sprint is still held; turning the axis round is enough to end it.
  range.input().set_axis("Vertical", -1);
  range.step();
  EXPECT_FALSE(walker.sprintActive) << "no sprinting backwards";
}

TEST(PlayerWalker, EachPostureHasItsCapsuleHeightAndStandingUpRestoresTheCapsule) {
  Range range;
  range.step();
  kit::PlayerWalker& walker = range.walker();
  const CharacterMover& capsule = range.component<CharacterMover>("Player");
  struct Case {
    const char* button;
    float height;
  };
  // Each entry starts from the posture the one before it left, so the order matters: standing 2.0,
  // crouch 1.2, prone 0.6, prone again 2.0, crouch 1.2, crouch again 2.0.
  for (const Case c : {Case{"Crouch", 1.2f}, Case{"Prone", 0.6f}, Case{"Prone", 2.0f}, Case{"Crouch", 1.2f},
                       Case{"Crouch", 2.0f}}) {
    range.tap(c.button);
    EXPECT_FLOAT_EQ(walker.capsule_height(), c.height) << c.button;
    // A centre at half the height keeps the capsule's bottom at 0: at 1.2 the centre is 0.6 and
    // the capsule spans 0 to 1.2.
    EXPECT_FLOAT_EQ(capsule.center.y, c.height / 2) << "the feet stay put";
    EXPECT_FLOAT_EQ(walker.eye_height(), c.height - 0.2f);
  }
  // Prone is 0.6 high, less than the capsule's width of 1.0, so a radius reduced to fit must be
  // back by now.
  EXPECT_FLOAT_EQ(capsule.radius, 0.5f);
}

TEST(PlayerWalker, LeaningMovesTheLeanObjectSidewaysAndStraighteningBringsItBack) {
  Range range;
  range.step();
  kit::PlayerWalker& walker = range.walker();
  range.input().press("LeanRight");
  range.seconds(0.5);
  EXPECT_FLOAT_EQ(walker.leanAmt, 1);
  const Vector3 lean = range.object("LeanPoint").transform().position();
  EXPECT_NEAR(lean.x, walker.leanDistance, 1e-3f) << "to the right of a player facing +Z";
  EXPECT_NEAR(lean.y - range.object("Player").transform().position().y, kit_test::kEye, 1e-3f);
  range.input().release("LeanRight");
  // Right is released and left pressed with no frame between, so the lean has half a second to
  // cross from 1 to -1.
  range.input().press("LeanLeft");
  range.seconds(0.5);
  EXPECT_FLOAT_EQ(walker.leanAmt, -1);
  range.input().release("LeanLeft");
  range.seconds(0.5);
  EXPECT_FLOAT_EQ(walker.leanAmt, 0);
}

}  // namespace
