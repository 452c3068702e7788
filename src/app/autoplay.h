#pragma once
// The game playing itself: from the current profile it claims the reward,
// opens the mission list, starts the highest unlocked mission, skips its
// cutscene, plays it and goes on until every mission is cleared. It uses
// the player's controls only (input buttons and axes, and taps on buttons
// through the console's `click`, which goes through the pointer's hit test)
// and reads the world only through what a test may look at: shown objects,
// positions, profile values.
#include <functional>
#include <iosfwd>

namespace engine {
class World;
}

namespace app {

class Console;

struct AutoplayLimits {
  int until = 8;      // stop once missions 1 to `until` are all cleared
  int attempts = 40;  // give up after this many mission attempts
};

// Prints one line per mission attempt and a summary to `out`. Returns
// exit_ok once the missions are cleared, or gives up with a message and
// exit_failed after `attempts` attempts or 4 hours of game time.
// `after_frame`, when given, runs after every frame the autoplay steps (the
// window shows it there); it returns false once the window has closed.
int run_autoplay(engine::World& world, Console& console, std::ostream& out, AutoplayLimits limits = {},
                 std::function<bool()> after_frame = {});

}  // namespace app
