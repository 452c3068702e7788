// front::run_windowed: the window when there is a display, else the same
// run headless.
#include <cstdlib>
#include <iostream>

#include "app/console.h"
#include "app/front_seam.h"
#include "app/headless_runner.h"
#include "front/game_window.h"
#include "front/window_tools.h"

namespace front {

// Turns the run's options and two environment variables into window options, registers the
// window's commands, then runs the game window. An error in the environment's screenshot request
// ends the run before a window is tried. When run_game_window returns no exit code, its error is
// printed and the same options go to the headless runner.
int run_windowed(const app::RunOptions& options) {
  std::string error;
  GameWindowOptions window_options;
  window_options.screenshot =
      screenshot_request(std::getenv("LONGSHOT_SCREENSHOT"), std::getenv("LONGSHOT_SCREENSHOT_FRAME"), error);
  if (!error.empty()) {
    std::cerr << "longshot: " << error << "\n";
    return app::exit_failed;
  }
  // Set after the environment's request, so a screenshot in the options replaces it whole.
  if (options.screenshot)
    window_options.screenshot = ScreenshotRequest{*options.screenshot, 1, options.screenshot_after};
  window_options.frames = options.frames;
  window_options.script = options.script;
  window_options.strict = options.strict;
  if (options.autoplay) window_options.autoplay = app::AutoplayLimits{options.until, options.attempts};
  register_window_commands();

  if (const std::optional<int> code = run_game_window(options, window_options, error)) return *code;
  std::cerr << "longshot: " << error << "; running headless\n";
  return app::run_headless(options, std::cin, std::cout, std::cerr);
}

}  // namespace front
