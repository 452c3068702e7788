#pragma once
// The soak run: many missions in one process, in an order drawn from the
// world's seed, with restarts, pauses, the application sent to the
// background, `Menu` and `next`, and the ad networks failing at random
// (their own fill rates and seeded generators). It plays through the
// player's taps and the console's commands (`damage` clears a mission), so
// it tests how the game holds up, not how well it shoots. It prints one
// line per mission with the process's resident size at the end of the
// mission and its peak during it, then a summary, then quits as a player
// does and prints every profile value as `pref get` answers it.
#include <iosfwd>

namespace engine {
class World;
}

namespace app {

class Console;

// Runs `missions` missions from the current profile. Returns exit_ok when
// every step could be taken, exit_failed (with the reason printed) when a
// tap found no button, a mission did not start or a scene did not load.
int run_soak(engine::World& world, Console& console, std::ostream& out, int missions);

}  // namespace app
