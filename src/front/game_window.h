#pragma once
// One windowed run of the game: the window, the world stepped at its fixed
// frame time, input in, pictures out. front::run_windowed (app/front_seam.h)
// builds one and runs it.
#include <cstdint>
#include <optional>
#include <string>

#include "app/autoplay.h"
#include "app/command_line.h"
#include "front/screenshot.h"

namespace front {

struct GameWindowOptions {
  std::optional<ScreenshotRequest> screenshot;
  // World frames after which the run ends (the --frames option), if any.
  std::optional<int> frames;
  // World steps a displayed frame may catch up at most.
  int max_steps_per_frame = 4;
  // A console script run in the window, one line a displayed frame; the
  // world then moves only through the script's commands. "-" reads
  // standard input.
  std::optional<std::string> script;
  bool strict = false;
  // The game plays itself (--autoplay), one world step a displayed frame.
  std::optional<app::AutoplayLimits> autoplay;
};

// Runs until the window closes or the game quits; returns the exit code.
// Returns nothing, with the reason in `error`, when no window opens (no
// display): then nothing has touched the profile yet.
std::optional<int> run_game_window(const app::RunOptions& options, const GameWindowOptions& window_options,
                                   std::string& error);

}  // namespace front
