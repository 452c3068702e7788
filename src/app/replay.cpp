/*
 * Writes a run down as its starting values plus the inputs and console lines that steered it, then
 * plays it back and compares state hashes. Recorder gathers events as they happen, takes hashes at
 * frame ends and writes the file on quit. run_replay builds a world from the recorded values and
 * feeds each event in before the step of its frame, while ReplayChecker hashes at the same moments
 * as Recorder did. The two sides must stay in step: a change to when one stamps an event or takes
 * a hash needs the same change in the other.
 */
#include "app/replay.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "app/console.h"
#include "content/content.h"
#include "platform/engine/state_hash.h"
#include "platform/files/outside_file.h"

namespace app {

namespace {

constexpr std::string_view magic = "longshot-replay 1";
// Hours of play with the axes changing every frame stay well below this.
constexpr std::size_t max_recording_size = 256u << 20;

std::string float_text(float v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
  return std::string(buf, end);
}

// The whole text must be the number: 12x, an empty text or a trailing blank fails. On failure out
// may already hold the part that was read.
template <class T>
bool parse(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool parse_hash(std::string_view text, std::uint64_t& out) {
  if (text.size() != 16) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

// Splits off the first word of `rest` (words are separated by one space).
std::string_view next_word(std::string_view& rest) {
  const std::size_t space = rest.find(' ');
  // When no space is left, the word is all of rest and rest becomes empty. Two spaces in a row
  // give an empty word, so a line must be written with single ones.
  std::string_view word = rest.substr(0, space);
  rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
  return word;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Console commands whose effect the recording keeps some other way: time
// advances frame by frame, inputs through the input tap, and `run` through
// the lines of the script it runs. Output-only commands change nothing.
bool kept_elsewhere(std::string_view word) {
  for (std::string_view w : {"frames", "wait", "press", "release", "axis", "run", "quit", "help", "echo"})
    if (word == w) return true;
  return false;
}

}  // namespace

std::string format_hash(std::uint64_t hash) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
  return buf;
}

void Recording::write(std::ostream& out) const {
  out << magic << "\n";
  out << "seed " << seed << "\n";
  out << "dt " << float_text(dt) << "\n";
  out << "scene " << scene << "\n";
  out << "headless " << (headless ? 1 : 0) << "\n";
  out << "hash-every " << hash_every << "\n";
  // The key comes last because it may hold spaces: read takes all that follows the value as the
  // key.
  for (const Pref& p : prefs) {
    if (p.is_int) out << "pref int " << p.int_value << " " << p.key << "\n";
    else out << "pref float " << float_text(p.float_value) << " " << p.key << "\n";
  }
  // An axis line has its value before its name, as in at 120 axis 0.5 Vertical, so that the free
  // text ends the line. release_all has no text and stops after the kind.
  for (const Event& e : events) {
    out << "at " << e.frame << " " << e.kind;
    if (e.kind == "axis") out << " " << float_text(e.value);
    if (!e.text.empty()) out << " " << e.text;
    out << "\n";
  }
  for (const auto& [frame, hash] : hashes) out << "hash " << frame << " " << format_hash(hash) << "\n";
  out << "end " << end_frame << " " << format_hash(end_hash) << "\n";
}

// Apart from the first line and end, lines may come in any order, and a setting given twice keeps
// the later value. A setting left out keeps what a new Recording holds. One bad line refuses the
// whole recording.
std::optional<Recording> Recording::read(std::istream& in, std::string& error) {
  Recording r;
  std::string line;
  int number = 0;
  bool ended = false;
  auto fail = [&](const std::string& why) -> std::optional<Recording> {
    error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  if (!std::getline(in, line) || line != magic) {
    number = 1;
    return fail("not a longshot recording (expected \"" + std::string(magic) + "\")");
  }
  number = 1;
  while (std::getline(in, line)) {
    ++number;
    // Even an empty line after end is refused; the newline that closes the end line does not count
    // as one.
    if (ended) return fail("text after the end line");
    std::string_view rest = line;
    const std::string_view word = next_word(rest);
    if (word == "seed") {
      if (!parse(rest, r.seed)) return fail("bad seed");
    } else if (word == "dt") {
      // The range test is written as a negation so that nan, which from_chars accepts, fails too.
      if (!parse(rest, r.dt) || !(r.dt > 0 && r.dt <= 1)) return fail("bad frame time");
    } else if (word == "scene") {
      if (!parse(rest, r.scene) || r.scene < 0) return fail("bad scene");
    } else if (word == "headless") {
      int h = 0;
      if (!parse(rest, h) || (h != 0 && h != 1)) return fail("bad headless flag");
      r.headless = h == 1;
    } else if (word == "hash-every") {
      if (!parse(rest, r.hash_every) || r.hash_every < 0) return fail("bad hash interval");
    } else if (word == "pref") {
      Pref p;
      const std::string_view type = next_word(rest);
      const std::string_view value = next_word(rest);
      p.key = std::string(rest);
      p.is_int = type == "int";
      if (type != "int" && type != "float") return fail("pref type must be int or float");
      if (p.is_int ? !parse(value, p.int_value) : !parse(value, p.float_value)) return fail("bad pref value");
      if (p.key.empty()) return fail("pref without a key");
      r.prefs.push_back(std::move(p));
    } else if (word == "at") {
      Event e;
      if (!parse(next_word(rest), e.frame)) return fail("bad frame number");
      // run_replay walks the events with one index and waits for the frame at hand; an event for
      // frame 5 after one for frame 9 would never come due and would block those behind it.
      // Several events in one frame are fine and keep their order.
      if (!r.events.empty() && e.frame < r.events.back().frame) return fail("events out of frame order");
      e.kind = std::string(next_word(rest));
      if (e.kind == "axis" && !parse(next_word(rest), e.value)) return fail("bad axis value");
      e.text = std::string(rest);
      const bool named = e.kind == "press" || e.kind == "release" || e.kind == "axis" || e.kind == "console";
      if (!named && e.kind != "release_all") return fail("unknown event " + e.kind);
      if (named && e.text.empty()) return fail(e.kind + " without a name");
      r.events.push_back(std::move(e));
    } else if (word == "hash" || word == "end") {
      std::uint64_t frame = 0, hash = 0;
      if (!parse(next_word(rest), frame) || !parse_hash(rest, hash)) return fail("bad " + std::string(word) + " line");
      if (word == "hash") r.hashes[frame] = hash;
      else {
        r.end_frame = frame;
        r.end_hash = hash;
        ended = true;
      }
    } else {
      return fail("unknown line");
    }
  }
  if (!ended) return fail("no end line (the recording was cut short)");
  if (!r.events.empty() && r.events.back().frame > r.end_frame) return fail("an event after the end frame");
  return r;
}

Recorder::Recorder(engine::World& world, std::filesystem::path file, int scene, int hash_every)
    : world_(world), file_(std::move(file)) {
  recording_.scene = scene;
  recording_.seed = world.options().seed;
  recording_.dt = world.frame_dt();
  recording_.headless = world.options().headless;
  recording_.hash_every = hash_every;
  engine::SettingsStore& prefs = world.prefs();
  for (const std::string& key : prefs.keys()) {
    Recording::Pref p;
    p.key = key;
    p.is_int = prefs.type_of(key) == engine::SettingsStore::ValueType::integer;
    if (p.is_int) p.int_value = prefs.get_int(key);
    else p.float_value = prefs.get_float(key);
    recording_.prefs.push_back(std::move(p));
  }
  // The tap holds a bare this, so the recorder must stay alive and in place as long as the input
  // can call it.
  world.input().set_tap([this](engine::Input::Change c, std::string_view name, float value) { input_change(c, name, value); });
}

// Stamps the event with the present frame count; run_replay applies it at the same count, before
// the next step.
void Recorder::add(std::string kind, std::string text, float value) {
  recording_.events.push_back({world_.frame_count(), std::move(kind), std::move(text), value});
}

void Recorder::input_change(engine::Input::Change change, std::string_view name, float value) {
  using C = engine::Input::Change;
  switch (change) {
    case C::press: add("press", std::string(name)); break;
    case C::release: add("release", std::string(name)); break;
    case C::release_all:
      add("release_all", {});
      // Forgets the old positions, so an axis pushed to 1 again after release_all is seen as a
      // change from 0 and recorded.
      for (auto& [n, v] : axes_) v = 0;
      break;
    case C::axis: {
      // The window sets its axes every frame: only changes are kept.
      auto [it, added] = axes_.try_emplace(lower(name), value);
      // The first value of an axis is kept even if it is 0. Names are compared in lower case but
      // written as given.
      if (!added && it->second == value) return;
      it->second = value;
      add("axis", std::string(name), value);
      break;
    }
  }
}

void Recorder::console_line(std::string_view line) {
  std::string_view rest = line;
  if (kept_elsewhere(next_word(rest))) return;
  add("console", std::string(line));
}

void Recorder::on_end_frame() {
  const int every = recording_.hash_every;
  if (every > 0 && world_.frame_count() % static_cast<std::uint64_t>(every) == 0)
    recording_.hashes[world_.frame_count()] = engine::hash_world_state(world_);
}

void Recorder::on_quit() {
  recording_.end_frame = world_.frame_count();
  recording_.end_hash = engine::hash_world_state(world_);
  // The file is written only here, so a run that never reaches quit leaves no recording of itself.
  std::ofstream out(file_, std::ios::trunc);
  recording_.write(out);
  // Flushed first so that the test below sees a failed write as well as a failed open.
  out.flush();
  if (!out) world_.log().error("could not write the recording " + file_.string());
  else world_.log().info("recording written: " + file_.string());
}

namespace {

// Checks the replay's hashes against the recorded ones as the frames pass.
class ReplayChecker : public engine::Subsystem {
 public:
  // Recording and stream are held by reference and must outlive the world that owns the checker.
  ReplayChecker(engine::World& world, const Recording& recording, std::ostream& out)
      : world_(world), recording_(recording), out_(out) {}

  void on_end_frame() override {
    const int every = recording_.hash_every;
    const std::uint64_t frame = world_.frame_count();
    if (every <= 0 || frame % static_cast<std::uint64_t>(every) != 0) return;
    // A frame without a recorded hash is printed all the same, but counts neither as a match nor
    // as a difference.
    check("frame", frame, engine::hash_world_state(world_), recording_.hashes.find(frame) != recording_.hashes.end()
                                                       ? std::optional(recording_.hashes.at(frame))
                                                       : std::nullopt);
  }
  // Recorder takes its end hash in on_quit too; one taken after the quit might see a state that
  // quitting has changed.
  void on_quit() override { end_hash_ = engine::hash_world_state(world_); }

  void check(std::string_view label, std::uint64_t frame, std::uint64_t hash, std::optional<std::uint64_t> recorded) {
    out_ << label << " " << frame << " hash " << format_hash(hash);
    if (recorded && *recorded != hash) {
      out_ << " (recorded " << format_hash(*recorded) << ")";
      // Only the first difference is kept, and last_match_ stands still from then on. With matches
      // at 60 and 120 and a difference at 180, the report says 180 with 120 as the last match,
      // even if 240 agrees again.
      if (!diverged_) diverged_ = frame;
    } else if (recorded && !diverged_) {
      last_match_ = frame;
    }
    out_ << "\n";
  }

  std::optional<std::uint64_t> diverged_;
  std::uint64_t last_match_ = 0;
  std::optional<std::uint64_t> end_hash_;

 private:
  engine::World& world_;
  const Recording& recording_;
  std::ostream& out_;
};

}  // namespace

int run_replay(const RunOptions& options, std::ostream& out, std::ostream& err) {
  std::string problem;
  const std::optional<std::string> text = platform::read_outside_file(*options.replay, problem, max_recording_size);
  if (!text) {
    err << "longshot: cannot open the recording " << options.replay->string() << ": " << problem << "\n";
    return exit_failed;
  }
  std::istringstream in(*text);
  std::optional<Recording> read = Recording::read(in, problem);
  if (!read) {
    err << "longshot: " << options.replay->string() << ": " << problem << "\n";
    return exit_failed;
  }
  const Recording& rec = *read;

  // The replay's profile lives in memory: it starts from the recorded values
  // and leaves the player's own profile alone.
  engine::WorldOptions world_options;
  world_options.seed = rec.seed;
  world_options.frame_dt = rec.dt;
  world_options.headless = true;
  world_options.echo_log = !options.quiet;
  engine::World world(world_options);
  content::install(world);
  // Set before the scene loads, since Recorder copied them at that point too.
  for (const Recording::Pref& p : rec.prefs) {
    if (p.is_int) world.prefs().set_int(p.key, p.int_value);
    else world.prefs().set_float(p.key, p.float_value);
  }
  if (!world.scenes().has_scene(rec.scene)) {
    err << "longshot: the recording starts in scene " << rec.scene << ", which this build does not have\n";
    return exit_failed;
  }
  auto checker_owner = std::make_unique<ReplayChecker>(world, rec, out);
  ReplayChecker& checker = *checker_owner;
  world.add_subsystem(std::move(checker_owner));
  world.scenes().load_now(rec.scene);

  Console console(world);
  std::size_t next = 0;
  for (;;) {
    const std::uint64_t frame = world.frame_count();
    while (next < rec.events.size() && rec.events[next].frame == frame) {
      const Recording::Event& e = rec.events[next++];
      if (e.kind == "press") world.input().press(e.text);
      else if (e.kind == "release") world.input().release(e.text);
      else if (e.kind == "axis") world.input().set_axis(e.text, e.value);
      else if (e.kind == "release_all") world.input().release_all();
      else console.execute(e.text);
    }
    // Tested after the events, so those of the end frame still take effect: with end frame 300
    // they are applied and no further step follows.
    if (frame >= rec.end_frame || world.quit_requested()) break;
    world.step();
  }
  world.quit();

  const std::uint64_t end = checker.end_hash_.value_or(engine::hash_world_state(world));
  checker.check("end", world.frame_count(), end, rec.end_hash);
  // Asked first, because a run of another length explains a wrong end hash better than the hash
  // does.
  if (world.frame_count() != rec.end_frame) {
    out << "replay: diverges: it ended at frame " << world.frame_count() << ", the recording at frame " << rec.end_frame
        << "\n";
    return 1;
  }
  if (checker.diverged_) {
    out << "replay: diverges at frame " << *checker.diverged_ << " (last matching hash at frame "
        << checker.last_match_ << ")\n";
    return 1;
  }
  out << "replay: matches the recording (" << rec.end_frame << " frames, end hash " << format_hash(end) << ")\n";
  return exit_ok;
}

}  // namespace app
