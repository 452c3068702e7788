#pragma once
// A console script (--script FILE) played into the windowed game, one line
// per displayed frame, so a bug seen in the window can be replayed there and
// watched. Answers go to `out` as in a headless run; a failing command under
// --strict, or `quit`, ends the run. When the script ends without `quit`
// the window stays open for the player.
#include <fstream>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/console.h"

namespace engine {
class World;
}

namespace front {

class ScriptFeed {
 public:
  // `file` is a path, or "-" for standard input. Nothing (and `error`) when
  // the file does not open.
  static std::unique_ptr<ScriptFeed> open(const std::string& file, engine::World& world, bool strict,
                                          std::string& error);

  // Runs the next line, if any is left.
  void run_line(std::ostream& out);
  // True once the script has no more lines, failed under strict, or quit.
  bool done() const { return done_; }
  // True when the run should end with the script (`quit` or a strict failure).
  bool ends_run() const { return ends_run_; }
  int exit_code() const { return exit_code_; }

 private:
  ScriptFeed(engine::World& world, bool strict) : console_(world), strict_(strict) {}
  app::Console console_;
  std::ifstream file_;
  std::istream* in_ = nullptr;
  bool strict_ = false;
  bool done_ = false;
  bool ends_run_ = false;
  int exit_code_ = app::exit_ok;
};

}  // namespace front
