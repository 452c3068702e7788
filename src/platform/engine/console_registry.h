#pragma once
// Console commands that modules add to the command language (for example the
// ad networks' `adnet ...`). The console looks here for any first word it
// does not know itself.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;

// Arguments after the command word, already split (quoted words keep their
// blanks, without the quotes). Returns the answer: one or more lines, or a
// line starting "error: " on bad input.
using ConsoleCommand = std::function<std::string(World&, const std::vector<std::string>& args)>;

struct ConsoleCommandInfo {
  std::string usage;  // "adnet display fill FORMAT RATE", for `help`
  ConsoleCommand run;
};

inline std::map<std::string, ConsoleCommandInfo, std::less<>>& console_commands() {
  static std::map<std::string, ConsoleCommandInfo, std::less<>> commands;
  return commands;
}

inline void register_console_command(std::string word, std::string usage, ConsoleCommand run) {
  console_commands()[std::move(word)] = {std::move(usage), std::move(run)};
}

}  // namespace engine
