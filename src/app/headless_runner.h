#pragma once
// The game without a window: builds the world, runs a console script (or
// the demo script, or a number of frames) and delivers quit at the end.
#include <iosfwd>
#include <memory>

#include "app/command_line.h"

namespace engine {
class World;
}

namespace app {

// The game's world for a run: profile, seed and frame time from the options,
// the log file in the profile, the game's content, and the start scene
// loaded. Null (with the reason on `err`) when the start scene does not exist.
std::unique_ptr<engine::World> make_world(const RunOptions& options, bool headless, std::ostream& err);

// Console answers go to `out`, runner messages to `err`; `in` is read when
// the script is "-". Returns the exit code.
int run_headless(const RunOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace app
