#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include <CLI/CLI.hpp>

#include "app/console.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/settings_store.h"

namespace app {

namespace {

// Shorter frames than this make `wait` crawl, and below float precision
// the frame time would become 0.
constexpr double min_dt = 0.0001;
constexpr double max_dt = 1;

}  // namespace

ParsedCommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  RunOptions options;
  options.profile_dir = engine::default_profile_dir();
  std::string profile = options.profile_dir.string();
  double dt = 1.0 / 60.0;
  int frames = 0;

  CLI::App cli{"Longshot: a first-person mission shooter. Without a window it runs as a deterministic simulation "
               "driven by console scripts (see docs/console.md).",
               "longshot"};
  cli.add_flag("--headless", options.headless, "Run without a window or sound device");
  auto* script = cli.add_option("--script", "Run console commands from FILE, or from standard input with -")
                     ->type_name("FILE|-");
  cli.add_option("--profile", profile, "Folder of the player profile (settings store and longshot.log)")
      ->type_name("DIR")
      ->capture_default_str();
  // Read as text: CLI11 would wrap a negative number into a huge seed.
  std::string seed = "1";
  cli.add_option("--seed", seed, "Seed of the world's random source (0 or more)")->type_name("N")->capture_default_str();
  cli.add_option("--dt", dt, "Fixed frame time of the simulation, in seconds (0.0001 to 1)")
      ->type_name("SECONDS")
      ->default_str("0.0166667");
  cli.add_option("--scene", options.scene, "Build index of the scene to start in (0: menu, 1: missions)")
      ->type_name("INDEX")
      ->capture_default_str();
  cli.add_flag("--strict", options.strict, "Stop at the first failing console command, with exit code 2");
  auto* frames_option =
      cli.add_option("--frames", frames, "Run N frames without a script, then print a summary")->type_name("N");
  cli.add_flag("--quiet", options.quiet, "Do not copy log lines to standard error");
  std::string record, replay;
  auto* record_option =
      cli.add_option("--record", record, "Record the session (seed, frame time, every frame's input) to FILE")
          ->type_name("FILE");
  auto* replay_option =
      cli.add_option("--replay", replay, "Play a recording back headless and print its state hashes")->type_name("FILE");
  cli.add_option("--hash-every", options.hash_every, "Frames between the state hashes a recording keeps (0: end only)")
      ->type_name("N")
      ->capture_default_str();
  auto* autoplay_option = cli.add_flag("--autoplay", options.autoplay, "The game plays all eight missions by itself");
  frames_option->excludes(script);
  replay_option->excludes(record_option)->excludes(script)->excludes(frames_option)->excludes(autoplay_option);
  autoplay_option->excludes(script)->excludes(frames_option);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << cli.help();
    return {std::nullopt, exit_ok};
  } catch (const CLI::ParseError& e) {
    err << "longshot: " << e.what() << "\n" << "Run with --help for the options.\n";
    return {std::nullopt, exit_failed};
  }

  auto fail = [&](const std::string& message) {
    err << "longshot: " << message << "\n";
    return ParsedCommandLine{std::nullopt, exit_failed};
  };
  if (!(dt >= min_dt && dt <= max_dt))
    return fail("--dt: expected seconds from 0.0001 to 1, got " + engine::codec::format_float(dt));
  const auto [seed_end, seed_error] = std::from_chars(seed.data(), seed.data() + seed.size(), options.seed);
  if (seed.empty() || seed_error != std::errc() || seed_end != seed.data() + seed.size())
    return fail("--seed: expected a whole number from 0 to 18446744073709551615, got " + seed);
  if (options.scene < 0) return fail("--scene: expected a build index of 0 or more");
  if (*frames_option) {
    if (frames < 0) return fail("--frames: expected a number of frames of 0 or more");
    options.frames = frames;
  }
  if (*script) {
    options.script = script->as<std::string>();
    if (options.script->empty()) return fail("--script: expected a file name, or - for standard input");
  }
  if (options.hash_every < 0) return fail("--hash-every: expected a number of frames of 0 or more");
  if (*record_option) {
    if (record.empty()) return fail("--record: expected a file name");
    options.record = record;
  }
  if (*replay_option) {
    if (replay.empty()) return fail("--replay: expected a file name");
    options.replay = replay;
    options.headless = true;
  }
  if (profile.empty()) return fail("--profile: expected a folder");
  options.profile_dir = profile;
  options.dt = static_cast<float>(dt);
  return {options, exit_ok};
}

}  // namespace app
