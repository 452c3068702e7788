#pragma once
// The console: one command language for scripts, tests and the in-game
// console. Each line is one command; each answer is one or more lines, and
// an answer starting "error: " means the command did nothing. The commands
// are described in docs/console.md.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/console_text.h"

namespace engine {
class World;
}

namespace app {

// Exit codes of a script run.
inline constexpr int exit_ok = 0;
inline constexpr int exit_failed = 2;  // a command failed under strict mode, or bad options

class Console {
 public:
  explicit Console(engine::World& world);

  // Runs one line and returns its answer lines (none for comments, blank
  // lines and the commands that advance time). Never throws.
  std::vector<std::string> execute(std::string_view line);

  // Runs every line of a script, writing the answers as they come. Strict:
  // the first failing command ends the run with exit_failed. `quit` ends
  // the run early with exit_ok.
  int run_script(std::istream& in, std::ostream& out, bool strict);

  // Where `run FILE` looks for relative paths (the folder of the script
  // being run; the working folder when unset).
  void set_script_dir(std::filesystem::path dir) { script_dir_ = std::move(dir); }

  // The script file being run from outside: set_script_dir() of its folder,
  // and `run` refuses to run it again from inside.
  void set_script_file(const std::filesystem::path& file) {
    script_dir_ = file.parent_path();
    running_scripts_ = {file};
  }

  // True once `quit` has been given.
  bool quit_requested() const { return quit_; }

  static bool is_error(std::string_view answer) { return answer.starts_with("error: "); }

 private:
  using Answer = std::vector<std::string>;
  using Args = std::vector<Word>;

  struct Command;
  static const std::vector<Command>& commands();
  static Answer usage_error(const Args& args);

  // Every handler gets the whole line (for commands that take the rest of
  // it as text) and its words.
  Answer frames(std::string_view line, const Args& args);
  Answer wait(std::string_view line, const Args& args);
  Answer call(std::string_view line, const Args& args);
  Answer get(std::string_view line, const Args& args);
  Answer set(std::string_view line, const Args& args);
  Answer shown(std::string_view line, const Args& args);
  Answer pref(std::string_view line, const Args& args);
  Answer press(std::string_view line, const Args& args);
  Answer release(std::string_view line, const Args& args);
  Answer axis(std::string_view line, const Args& args);
  Answer app_event(std::string_view line, const Args& args);
  Answer scene(std::string_view line, const Args& args);
  Answer load(std::string_view line, const Args& args);
  Answer time(std::string_view line, const Args& args);
  Answer scale(std::string_view line, const Args& args);
  Answer seed(std::string_view line, const Args& args);
  Answer log(std::string_view line, const Args& args);
  Answer objects(std::string_view line, const Args& args);
  Answer click(std::string_view line, const Args& args);
  Answer slide(std::string_view line, const Args& args);
  Answer toggle(std::string_view line, const Args& args);
  Answer transform(std::string_view line, const Args& args);
  Answer find(std::string_view line, const Args& args);
  Answer damage(std::string_view line, const Args& args);
  Answer echo(std::string_view line, const Args& args);
  Answer run(std::string_view line, const Args& args);
  Answer quit(std::string_view line, const Args& args);
  Answer help(std::string_view line, const Args& args);
  Answer module_command(const Args& args);

  engine::World& world_;
  std::filesystem::path script_dir_;
  std::uint64_t seed_;
  bool strict_ = false;
  bool quit_ = false;
  int run_depth_ = 0;
  std::vector<std::filesystem::path> running_scripts_;  // the files on the run stack, outermost first
};

}  // namespace app
