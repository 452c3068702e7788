#pragma once
// The game without a window: builds the world, runs a console script (or
// the demo script, or a number of frames) and delivers quit at the end.
#include <iosfwd>

#include "app/command_line.h"

namespace app {

// Console answers go to `out`, runner messages to `err`; `in` is read when
// the script is "-". Returns the exit code.
int run_headless(const RunOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace app
