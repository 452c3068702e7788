// Console lines from any text, against the game's menu scene: every line of
// the input goes to `Console::execute`, the way a script runs.
//
// Lines are held back so that one input stays short and never
// leaves the temporary folder:
//  - `frames N` and `wait SECONDS` that would pass the input's frame budget
//    (the console itself allows 10,000,000 frames or a day of game time per
//    line: tens of seconds of the menu in a release build, far longer in
//    this instrumented one);
//  - `run FILE` unless FILE is a plain file name: the scripts it may reach
//    are the few written here into the temporary folder (the console opens
//    any path it is given, devices included);
//  - each `run` and `load` also costs the budget a share, as they run or
//    build a scene.
// `app quit` needs no filter: afterwards `frames` and `wait` no longer
// advance time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "app/console.h"
#include "app/console_text.h"
#include "content/content.h"
#include "fuzz_support.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/world.h"

namespace {

constexpr long long kFrameBudget = 120;  // two seconds of the menu per input
constexpr long long kRunCost = 16;       // nested scripts below run at most 8 frames
constexpr long long kLoadCost = 40;       // building the menu costs about as much as 150 frames

// Scripts that `run` may reach: one nesting itself until the depth limit,
// one walking a little through the menu, one quitting early.
void write_scripts(const std::filesystem::path& dir) {
  auto write = [&](const char* name, const char* text) {
    std::ofstream(dir / name) << text;
  };
  write("nested.txt", "frames 1\nrun nested.txt\n");
  write("menu.txt",
        "call Gamemanager.Play\nshown Gamemanager.LevelSelection\ncall Gamemanager.Scrol_Next_level\n"
        "get Scrollbar.value\ncall Gamemanager.BackSetting\nlog\n");
  write("quit.txt", "echo before\nquit\necho after\n");
}

const std::filesystem::path& scripts_dir() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path d = fuzz::fresh_dir("scripts");
    write_scripts(d);
    return d;
  }();
  return dir;
}

bool plain_file_name(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Frames a line would run, or 0 when the console would refuse its argument.
long long frames_of(const app::SplitLine& split, float frame_dt) {
  const std::string& word = split.words.front().text;
  if (split.words.size() != 2) return 0;
  const std::string& arg = split.words[1].text;
  if (word == "frames") {
    auto n = app::parse_integer(arg);
    return n && *n > 0 ? *n : 0;
  }
  if (word == "wait") {
    auto s = engine::codec::parse_number(arg);
    if (!s || !std::isfinite(*s) || *s <= 0) return 0;
    const double frames = std::ceil(*s / frame_dt);
    return frames > 1e12 ? static_cast<long long>(1e12) : static_cast<long long>(frames);
  }
  return 0;
}

// Whether the line may run, charging its cost to `budget`.
bool admit(std::string_view line, float frame_dt, long long& budget) {
  const app::SplitLine split = app::split_words(app::strip_comment(line));
  if (!split.error.empty() || split.words.empty()) return true;
  const std::string& word = split.words.front().text;
  long long cost = frames_of(split, frame_dt);
  if (word == "run") {
    if (split.words.size() == 2 && !plain_file_name(split.words[1].text)) return false;
    cost = kRunCost;
  } else if (word == "load") {
    cost = kLoadCost;
  }
  if (cost > budget) return false;
  budget -= cost;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::use_source_data_dir();
  (void)scripts_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The settings stay in memory: the store's file has a target of its own,
  // and this one writes nothing anywhere.
  engine::World world;
  content::install(world);
  world.scenes().load_now(0);

  app::Console console(world);
  console.set_script_dir(scripts_dir());
  long long budget = kFrameBudget;
  size_t from = 0;
  while (from <= input.size() && !console.quit_requested()) {
    size_t end = input.find('\n', from);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(from, end - from);
    from = end + 1;
    if (!admit(line, world.frame_dt(), budget)) continue;
    for (const std::string& answer : console.execute(line)) (void)answer;
  }
  // A run ends as the game does: quit handlers run and the store is flushed.
  world.quit();
  return 0;
}
