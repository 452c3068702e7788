#include <iostream>

#include "app/command_line.h"
#include "app/console.h"
#include "app/front_seam.h"
#include "app/headless_runner.h"
#include "app/soldier_bench.h"

int main(int argc, char** argv) {
  const app::ParsedCommandLine parsed = app::parse_command_line(argc, argv, std::cout, std::cerr);
  if (!parsed.options) return parsed.exit_code;
  const app::RunOptions& options = *parsed.options;
  if (options.bench) return app::run_bench(*options.bench, options.count, std::cout, std::cerr);
  if (!options.headless) {
#ifdef LONGSHOT_WITH_FRONT
    // A script in the window runs one command a displayed frame and moves
    // the world only through its own commands, as headless (docs/console.md).
    return front::run_windowed(options);
#else
    std::cerr << "longshot: this build has no window front end; running headless\n";
#endif
  }
  return app::run_headless(options, std::cin, std::cout, std::cerr);
}
