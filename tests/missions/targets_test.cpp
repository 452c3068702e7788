// The fixed kill targets of the eight missions, mission 1's drum included.
#include <gtest/gtest.h>

#include "missions/level_manager.h"

namespace {

TEST(Targets, EachMissionIsClearedAtItsOwnKillCount) {
  struct Case {
    int mission;
    int kills;
  };
  const Case cases[] = {{1, 3}, {2, 6}, {3, 7}, {4, 5}, {5, 10}, {6, 9}, {7, 10}, {8, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission);
    EXPECT_FALSE(missions::target_met(c.mission, c.kills - 1, true));
    EXPECT_TRUE(missions::target_met(c.mission, c.kills, true));
    EXPECT_TRUE(missions::target_met(c.mission, c.kills + 5, true));
    // Only mission 1 needs the drum.
    EXPECT_EQ(missions::target_met(c.mission, c.kills, false), c.mission != 1);
  }
}

TEST(Targets, NoMissionOutsideOneToEightIsEverCleared) {
  for (int mission : {0, 9, -1})
    EXPECT_FALSE(missions::target_met(mission, 1000, true)) << mission;
}

}  // namespace
