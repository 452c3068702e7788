#include "app/headless_runner.h"

#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/autoplay.h"
#include "app/console.h"
#include "app/replay.h"
#include "app/soak.h"
#include "content/content.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/scene.h"
#include "platform/engine/world.h"
#include "platform/files/outside_file.h"

namespace app {

namespace {

// Frames a run without any script covers: ten seconds at 60 frames a second.
constexpr int default_frames = 600;

void print_summary(engine::World& world, std::ostream& out) {
  out << "summary: scene = " << world.scenes().active_index() << " frames = " << world.frame_count()
      << " time = " << engine::codec::format_float(world.time().time) << "\n";
}

}  // namespace

std::unique_ptr<engine::World> make_world(const RunOptions& options, bool headless, std::ostream& err) {
  engine::WorldOptions world_options;
  world_options.profile_dir = options.profile_dir;
  world_options.seed = options.seed;
  world_options.frame_dt = options.dt;
  world_options.headless = headless;
  world_options.echo_log = !options.quiet;
  world_options.log_file = options.profile_dir / "longshot.log";
  auto world = std::make_unique<engine::World>(world_options);
  content::install(*world);
  if (!world->scenes().has_scene(options.scene)) {
    err << "longshot: no scene with build index " << options.scene << "\n";
    return nullptr;
  }
  // The recorder reads the profile before the start scene touches it.
  if (options.record)
    world->add_subsystem(std::make_unique<Recorder>(*world, *options.record, options.scene, options.hash_every));
  world->scenes().load_now(options.scene);
  // The start scene is the game: without it there is nothing to play.
  if (const engine::Scene* scene = world->active_scene(); scene && !scene->load_error().empty()) {
    err << "longshot: the start scene " << scene->name() << " did not load: " << scene->load_error() << "\n";
    return nullptr;
  }
  return world;
}

int run_headless(const RunOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
  if (options.replay) return run_replay(options, out, err);
  // Which script runs is settled before the world exists, so a missing
  // file fails without touching the profile.
  std::filesystem::path script_file;
  if (options.script && *options.script != "-") script_file = *options.script;
  else if (!options.script && !options.frames && !options.autoplay && !options.soak) {
    const std::filesystem::path demo = content::data_dir() / "scripts" / "demo.txt";
    if (std::filesystem::is_regular_file(demo)) script_file = demo;
  }
  // A script file is read whole, with the bound of every outside file; a
  // pipe is read as it comes, like standard input.
  std::ifstream pipe;
  std::istringstream text;
  std::istream* file = &text;
  if (!script_file.empty()) {
    const bool is_pipe = platform::not_a_regular_file(script_file) == "a pipe";
    std::string problem;
    std::optional<std::string> whole;
    if (is_pipe) pipe.open(script_file);
    else whole = platform::read_outside_file(script_file, problem);
    if (is_pipe ? !pipe : !whole) {
      err << "longshot: cannot open the script " << script_file.string()
          << (problem.empty() ? "" : " (" + problem + ")") << "\n";
      return exit_failed;
    }
    if (is_pipe) file = &pipe;
    else text.str(*whole);
  }

  std::unique_ptr<engine::World> made = make_world(options, true, err);
  if (!made) return exit_failed;
  engine::World& world = *made;

  Console console(world);
  int code = exit_ok;
  // Progress lines reach a pipe as they are printed, not in blocks.
  if (options.autoplay || options.soak) out.setf(std::ios_base::unitbuf);
  if (options.autoplay) {
    code = run_autoplay(world, console, out, {options.until, options.attempts});
  } else if (options.soak) {
    code = run_soak(world, console, out, *options.soak);
  } else if (!script_file.empty()) {
    console.set_script_file(script_file);
    code = console.run_script(*file, out, options.strict);
  } else if (options.script) {
    code = console.run_script(in, out, options.strict);
  } else {
    world.run_frames(options.frames.value_or(default_frames));
  }
  // Runs without a script of their own say where they ended.
  if (!options.script && !options.autoplay && !options.soak) print_summary(world, out);

  // The end of the run is the application's end: quit handlers run and
  // the settings store is flushed, as when a player closes the game.
  world.quit();
  return code;
}

}  // namespace app
