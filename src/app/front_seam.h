#pragma once
// Where the window front end plugs in. A build with the front end (CMake
// option LONGSHOT_BUILD_FRONT and a `longshot_front` library) defines
// LONGSHOT_WITH_FRONT and provides this function; without it `longshot`
// runs headless.
#include "app/command_line.h"

namespace front {

// Opens the window and runs the game until it quits; returns the exit code.
int run_windowed(const app::RunOptions& options);

}  // namespace front
