#pragma once
// The game playing itself: from the current profile it claims the reward,
// opens the mission list, starts the highest unlocked mission, skips its
// cutscene, plays it and goes on until every mission is cleared. It uses
// the player's controls only (input buttons and axes, and taps on buttons
// through the console's `click`, which goes through the pointer's hit test)
// and reads the world only through what a test may look at: shown objects,
// positions, profile values.
#include <iosfwd>

namespace engine {
class World;
}

namespace app {

class Console;

// Prints one line per mission and a summary to `out`. Returns exit_ok when
// every mission was cleared, exit_failed otherwise.
int run_autoplay(engine::World& world, Console& console, std::ostream& out);

}  // namespace app
