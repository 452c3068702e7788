#pragma once
// Recording and replaying play sessions (the file format is described in
// docs/replay.md). A recording holds the seed, the frame time, the profile's
// values at the start, every frame's input (buttons, axes, console lines:
// clicks among them) and the state hash every N frames and at the end. A
// replay runs the same frames headless and says where its hashes differ.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "platform/engine/world.h"

namespace app {

struct Recording {
  struct Event {
    std::uint64_t frame = 0;  // frames completed when it was given
    std::string kind;         // press, release, axis, release_all, console
    std::string text;         // button or axis name, or the console line
    float value = 0;          // the axis value
  };
  struct Pref {
    std::string key;
    bool is_int = true;
    int int_value = 0;
    float float_value = 0;
  };
  std::uint64_t seed = 1;
  float dt = 1.0f / 60.0f;
  int scene = 0;
  bool headless = true;
  int hash_every = 60;
  std::vector<Pref> prefs;
  std::vector<Event> events;
  std::map<std::uint64_t, std::uint64_t> hashes;  // frame -> state hash
  std::uint64_t end_frame = 0;
  std::uint64_t end_hash = 0;

  void write(std::ostream& out) const;
  // Null with the reason in `error` (and its line number) when the text is
  // not a recording.
  static std::optional<Recording> read(std::istream& in, std::string& error);
};

// Records a session of the world it is added to: made before the start
// scene loads (the profile is read then), it writes `file` when the
// application quits. The console finds it in the world and passes it its
// lines.
class Recorder : public engine::Subsystem {
 public:
  Recorder(engine::World& world, std::filesystem::path file, int scene, int hash_every);

  void console_line(std::string_view line);
  const Recording& recording() const { return recording_; }

  void on_end_frame() override;
  void on_quit() override;

 private:
  void input_change(engine::Input::Change change, std::string_view name, float value);
  void add(std::string kind, std::string text, float value = 0);

  engine::World& world_;
  std::filesystem::path file_;
  Recording recording_;
  std::map<std::string, float> axes_;  // last recorded value by lower-case name
};

// Plays `options.replay` back headless; prints the hash every N frames and
// at the end. Exit code 0 when every hash matches the recorded one, 1 at
// the first divergence (which says at which frame), 2 on a bad file.
int run_replay(const RunOptions& options, std::ostream& out, std::ostream& err);

std::string format_hash(std::uint64_t hash);

}  // namespace app
