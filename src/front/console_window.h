#pragma once
// The in-game console: an ImGui window, opened and closed with the key left
// of 1 (backquote on a US layout), that runs lines through app::Console and
// shows their answers and the log lines written since it last looked.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/console.h"
#include "front/bindings.h"

namespace engine {
class World;
}

namespace front {

// Sorts the window's events for the console's key (kConsoleKey, by its
// place on the keyboard): its press toggles the console, and the character
// it types (text input that follows the press) is dropped, so it does not
// land in the console's input line; a held key's repeats do nothing.
class ConsoleKey {
 public:
  enum class Seen { toggle, typed_by_it, other };
  Seen see(const SDL_Event& event);

 private:
  bool drop_text_ = false;
};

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
