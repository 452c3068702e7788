// The soldier's movement: the per-frame patrol loop, SetSpeed, the
// back-and-forth waypoint walk, SpawnNPC's modes and the patrol routine.
#include <gtest/gtest.h>

#include "enemies/soldier_fixture.h"

using namespace engine;
using enemies_test::Yard;
using enemies_test::YardOptions;

namespace {

// Relies on destPoint naming the point to take next, not the one being walked to. When it changes
// from 0 to 1, the soldier has just set off for point 0, so the old value is the one recorded. The
// next change, from 1 to 2, then means that point 0 was reached.
TEST(SoldierFrameLoop, VisitsThePointsInOrderAndHeadsOnWithinHalfAMetre) {
  Yard yard;
  std::vector<Vector3> route{{0.5f, 0, 14}, {4.5f, 0, 14}, {4.5f, 0, 10}};
  for (size_t i = 0; i < route.size(); ++i) {
    GameObject& p = yard.world().create_object("P" + std::to_string(i));
    p.transform().set_position(route[i]);
    yard.soldier().points.emplace_back(&p.transform());
  }
  std::vector<int> visited;
  int last = yard.soldier().destPoint;
  Vector3 heading_for{};
  for (int frame = 0; frame < 60 * 8; ++frame) {
    yard.step();
    if (yard.soldier().destPoint == last) continue;
    if (!visited.empty()) {
      // The previous point was reached (remaining distance below 0.5) in the frame before.
      Vector3 at = yard.soldier().transform().position();
      // Height is left out of the distance. The extra 0.1 allows for the soldier's movement
      // between the arrival test and this reading.
      EXPECT_LT(Vector3::distance({at.x, 0, at.z}, {heading_for.x, 0, heading_for.z}), 0.5f + 0.1f);
    }
    visited.push_back(last);
    heading_for = route[size_t(last)];
    last = yard.soldier().destPoint;
  }
  // The first entry comes from setting off and each later one from an arrival, so five entries
  // take four finished legs, including the wrap from point 2 back to 0.
  ASSERT_GE(visited.size(), 5u);
  EXPECT_EQ(std::vector<int>(visited.begin(), visited.begin() + 5), (std::vector<int>{0, 1, 2, 0, 1}));
  // The frame loop sets "walk" in lower case; SetSpeed works on "Walk".
  EXPECT_TRUE(yard.anim().get_bool("walk"));
}

TEST(SoldierFrameLoop, WithoutPointsItStandsWithWalkSetAndWhileShootingItDoesNothing) {
  Yard yard;
  const Vector3 at = yard.soldier().transform().position();
  yard.seconds(1);
  EXPECT_TRUE(yard.anim().get_bool("walk"));
  EXPECT_LT(Vector3::distance(yard.soldier().transform().position(), at), 0.01f);

  Yard shooting;
  GameObject& p = shooting.world().create_object("P");
  p.transform().set_position({0.5f, 0, 16});
  shooting.soldier().points.emplace_back(&p.transform());
  shooting.soldier().isshooting = true;
  // Cleared by hand because the Yard constructor has already run a frame; if it is still false
  // after a second, the loop did not set it while shooting.
  shooting.anim().set_bool("walk", false);
  shooting.seconds(1);
  EXPECT_FALSE(shooting.anim().get_bool("walk"));
  EXPECT_EQ(shooting.soldier().destPoint, 0);
  EXPECT_FALSE(shooting.agent().has_path());
}

// A speed equal to walkSpeed still walks, and moving at all needs a path. Standing normally gives
// Idle, but an unfinished shot or a recent attackTime keeps Attacking and leaves Idle off.
// Standing sets the step interval to -1.
TEST(SoldierSetSpeed, PicksRunWalkOrStandAndTheFootstepInterval) {
  struct Case {
    const char* name;
    float speed;
    bool path;
    bool shot_running;
    float attack_in;  // attackTime relative to now
    bool run, walk, idle, attacking;
    float interval;
  };
  const Case cases[] = {
      {"running", 6, true, false, -10, true, false, false, false, 0.4f},
      {"walking at walkSpeed", 1, true, false, -10, false, true, false, false, 0.7f},
      {"running without a path stands", 6, false, false, -10, false, false, true, false, -1},
      {"standing during a shot keeps Attacking", 0, true, true, -10, false, false, false, true, -1},
      {"standing within 2 s after a shot", 0, true, false, 1, false, false, false, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Yard yard;
    auto& s = yard.soldier();
    s.walkSpeed = 1;
    s.runStepTime = 0.4f;
    s.walkStepTime = 0.7f;
    if (c.path) {
      yard.agent().set_destination({0.5f, 0, 30});
      yard.step();
    }
    // Set beforehand, so a false reading below means that SetSpeed cleared it, and a true one that
    // SetSpeed left it alone.
    yard.anim().set_bool("Attacking", true);
    s.attackFinished = !c.shot_running;
    // An offset of -10 puts the last attack long past; an offset of 1 puts attackTime a second
    // ahead of now, which still counts as recent.
    s.attackTime = yard.now() + c.attack_in;
    s.SetSpeed(c.speed);
    EXPECT_EQ(yard.anim().get_bool("Run"), c.run);
    EXPECT_EQ(yard.anim().get_bool("Walk"), c.walk);
    EXPECT_EQ(yard.anim().get_bool("Idle"), c.idle);
    EXPECT_EQ(yard.anim().get_bool("Attacking"), c.attacking);
    EXPECT_EQ(s.stepInterval, c.interval);
  }
}

// Each result is fed back as the next current waypoint. Index 2 comes up twice and leads to 3 the
// first time and to 1 the second, so the soldier must remember its direction between calls; the
// index alone does not decide the answer.
TEST(SoldierWaypoints, FourWaypointsAreWalkedBackAndForth) {
  Yard yard({.waypoints = 4});
  auto& s = yard.soldier();
  const auto& list = s.waypointGroup->wayPoints;
  std::vector<int> order;
  int n = 0;
  for (int i = 0; i < 7; ++i) {
    Transform* next = s.PickNextWaypoint(list[size_t(n)].get(), n);
    n = s.waypointGroup->index_of(next);
    order.push_back(n);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 2, 1, 0, 1}));
}

TEST(SoldierSpawn, OffTheMeshItSaysSoEachTimeAndStartsNothing) {
  Yard yard({.soldier_at = {0, 0, 80}});
  const size_t before = yard.routines();
  yard.soldier().SpawnNPC();
  yard.soldier().SpawnNPC();
  EXPECT_EQ(yard.log_lines("NPC can't find Navmesh:"), 2);
  // The routine count shows that a failed spawn leaves no patrol or watch routine running, even
  // after a repeated call.
  EXPECT_EQ(yard.routines(), before);
}

// firstWaypoint counts from 1: with two waypoints, 1 and 2 pick list entries 0 and 1, while 0 and
// 3 lie outside and leave curWayPoint null. A patrol also moves startPosition to its first
// waypoint; a soldier on watch keeps its post there.
TEST(SoldierSpawn, AMissingFirstWaypointMeansStandingWatchAtThePost) {
  struct Case {
    int first;
    bool patrols;
  };
  for (const Case& c : {Case{0, false}, Case{3, false}, Case{1, true}, Case{2, true}}) {
    SCOPED_TRACE(c.first);
    Yard yard({.waypoints = 2});
    auto& s = yard.soldier();
    const Vector3 post = s.startPosition;
    s.firstWaypoint = c.first;
    s.SpawnNPC();
    if (c.patrols) {
      Transform* first = s.waypointGroup->wayPoints[size_t(c.first - 1)].get();
      EXPECT_EQ(s.curWayPoint.get(), first);
      EXPECT_EQ(s.startPosition, first->position());
    } else {
      EXPECT_EQ(s.curWayPoint.get(), nullptr);
      EXPECT_EQ(s.startPosition, post);
    }
  }
}

TEST(SoldierPatrol, RunsTheGroupBackAndForthAtRunSpeed) {
  Yard yard({.waypoints = 4, .waypoint_step = {4, 0, 0}});
  auto& s = yard.soldier();
  s.walkOnPatrol = false;
  s.SpawnNPC();
  std::vector<int> visited;
  float fastest = 0;
  // Seven entries take six legs of about 4 units, some 24 units within 12 seconds. The loop ends
  // early once they are recorded.
  for (int frame = 0; frame < 60 * 12 && visited.size() < 7; ++frame) {
    yard.step();
    fastest = std::max(fastest, yard.agent().velocity().length());
    const int n = s.waypointGroup->index_of(s.curWayPoint.get());
    if (visited.empty() || visited.back() != n) visited.push_back(n);
  }
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 2, 1, 0}));
  EXPECT_EQ(yard.agent().speed, s.runSpeed);
  // The agent's speed is only its limit; the highest velocity measured on the way shows that the
  // soldier really moved that fast.
  EXPECT_GT(fastest, s.walkSpeed * 2) << "ran, not walked";
}

TEST(SoldierPatrol, AOneWayPatrolOrASingleWaypointEndsStandingWatchThere) {
  for (int waypoints : {3, 1}) {
    SCOPED_TRACE(waypoints);
    Yard yard({.waypoints = waypoints, .waypoint_step = {4, 0, 0}});
    auto& s = yard.soldier();
    // Only the three-waypoint patrol needs the flag. A single waypoint has no next one, so it ends
    // in standing watch without it.
    s.patrolOnce = waypoints > 1;
    s.walkOnPatrol = false;
    s.SpawnNPC();
    yard.seconds(8);
    const Vector3 last = s.waypointGroup->wayPoints.back()->position();
    // The end of the patrol becomes the new post, so startPosition no longer holds the first
    // waypoint.
    EXPECT_EQ(s.startPosition, last);
    EXPECT_LT(Vector3::distance(s.transform().position(), last), s.pickNextDestDist + 0.5f);
    EXPECT_EQ(s.speedAmt, 0);
    EXPECT_TRUE(yard.anim().get_bool("Idle"));
  }
}

}  // namespace
