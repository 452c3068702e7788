#pragma once
// A console script (--script FILE) played into the windowed game, one line
// per displayed frame, so a bug seen in the window can be replayed there and
// watched. Answers go to `out` as in a headless run; a failing command under
// --strict, or `quit`, ends the run. When the script ends without `quit`
// the window stays open for the player.
#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>

#include "app/console.h"

namespace engine {
class World;
}

namespace front {

class ScriptFeed {
 public:
  // Reads the script before the game starts, as a headless run does: a
  // file is read whole (with the bound of every outside file), a pipe as
  // it comes, "-" is standard input. Nothing (and `error`) when it cannot
  // be read.
  static std::unique_ptr<ScriptFeed> open(const std::string& file, bool strict, std::string& error);

  // Runs the next line against `world`, if any is left.
  void run_line(engine::World& world, std::ostream& out);
  // True once the script has no more lines, failed under strict, or quit.
  bool done() const { return done_; }
  // True when the run should end with the script (`quit` or a strict failure).
  bool ends_run() const { return ends_run_; }
  int exit_code() const { return exit_code_; }

 private:
  ScriptFeed() = default;
  std::filesystem::path file_;  // empty for standard input
  std::istringstream text_;
  std::ifstream pipe_;
  std::istream* in_ = nullptr;
  std::unique_ptr<app::Console> console_;  // made with the first line
  bool strict_ = false;
  bool done_ = false;
  bool ends_run_ = false;
  int exit_code_ = app::exit_ok;
};

}  // namespace front
