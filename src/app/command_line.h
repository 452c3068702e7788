#pragma once
// The command line of `longshot`.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace app {

struct RunOptions {
  bool headless = false;
  std::optional<std::string> script;  // a file, or "-" for standard input
  std::filesystem::path profile_dir;  // settings store and longshot.log
  std::uint64_t seed = 1;
  float dt = 1.0f / 60.0f;  // fixed frame time of a headless run
  int scene = 0;            // build index to start in
  bool strict = false;      // a failing console command ends the run
  std::optional<int> frames;  // run this many frames instead of a script
  bool quiet = false;         // keep log lines off standard error
  std::optional<std::filesystem::path> record;  // write the session to this file
  std::optional<std::filesystem::path> replay;  // play this recording back headless
  int hash_every = 60;                          // frames between state hashes of a recording
  bool autoplay = false;                        // the game plays itself
  std::optional<int> soak;                      // missions of a soak run
  int until = 8;                                // the autoplay stops once missions 1 to `until` are cleared
  int attempts = 40;                            // and gives up after this many mission attempts
  std::optional<std::string> bench;  // run this benchmark instead of the game
  std::optional<int> count;          // the benchmark's one size
  // The window's picture after `screenshot_after` seconds of game time,
  // written as PNG, then the run ends (--screenshot FILE --after SECONDS).
  std::optional<std::filesystem::path> screenshot;
  double screenshot_after = 0.5;
};

struct ParsedCommandLine {
  std::optional<RunOptions> options;  // none: exit at once with exit_code
  int exit_code = 0;
};

// Parses the options. --help prints the options to `out` (exit 0); a bad
// option prints a message to `err` (exit 2).
ParsedCommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace app
