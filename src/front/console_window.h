#pragma once
// The in-game console: an ImGui window, opened and closed with the backquote
// key, that runs lines through app::Console and shows their answers and the
// log lines written since it last looked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/console.h"

namespace engine {
class World;
}

namespace front {

class ConsoleWindow {
 public:
  static constexpr size_t kMaxLines = 2000;

  explicit ConsoleWindow(engine::World& world);

  bool open() const { return open_; }
  void toggle() { open_ = !open_; focus_input_ = open_; }

  // Runs one typed line and keeps it with its answers.
  void submit(const std::string& line);
  // Takes the log lines written since the last call.
  void collect_log();
  // Draws the window when open (inside an ImGui frame).
  void draw();

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  void add(std::string line);

  engine::World& world_;
  app::Console console_;
  std::vector<std::string> lines_;
  std::uint64_t log_seen_ = 0;  // log lines written when last collected
  bool open_ = false;
  bool focus_input_ = false;
  bool scroll_to_end_ = false;
  char input_[512] = {};
};

}  // namespace front
