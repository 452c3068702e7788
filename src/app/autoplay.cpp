#include "app/autoplay.h"

#include <ostream>
#include <string>

#include "app/console.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/world.h"

namespace app {

namespace {

constexpr int mission_count = 8;
constexpr int menu_scene = 0;
constexpr int mission_scene = 1;
// Missions from this one on sit below the mission list's fold.
constexpr int first_scrolled_mission = 5;
// Longest a cutscene and the mission scene's load may take.
constexpr double max_start_seconds = 30;

class Autoplay {
 public:
  Autoplay(engine::World& world, Console& console, std::ostream& out) : world_(world), console_(console), out_(out) {}

  int run() {
    world_.run_frames(1);
    for (int attempt = 0; attempt < max_attempts_; ++attempt) {
      if (cleared_all()) break;
      if (!in_menu()) return fail("not in the menu");
      claim_reward();
      const int mission = highest_unlocked();
      if (!start_mission(mission)) return fail("mission " + std::to_string(mission) + " did not start");
      const Outcome outcome = play_mission(mission);
      print_progress(mission, outcome);
      if (outcome.result == "unplayable") return summary(false);
    }
    return summary(cleared_all());
  }

 private:
  struct Outcome {
    std::string result;  // cleared, lost, unplayable
    double started = 0;
  };

  bool shown(const std::string& path) {
    engine::GameObject* o = world_.find_object(path);
    return o && o->active_in_hierarchy();
  }
  bool in_menu() { return world_.scenes().active_index() == menu_scene; }
  int lock_level() { return world_.prefs().get_int("LockLevel", 1); }
  bool cleared_all() { return lock_level() >= mission_count && world_.prefs().get_int("Level8Cleared", 0) == 1; }
  int highest_unlocked() { return std::clamp(lock_level(), 1, mission_count); }

  // A tap on a button, as the player's finger would give it: refused when
  // the button is hidden or covered.
  bool click(const std::string& path) {
    const auto answer = console_.execute("click " + path);
    return !answer.empty() && !Console::is_error(answer.front());
  }

  void claim_reward() {
    if (shown("Canvas/Claimpanel")) click("Canvas/Claimpanel/ClaimButton");
    world_.run_frames(1);
  }

  bool start_mission(int mission) {
    if (!click("Canvas/MainMenu/PlayButton")) return false;
    world_.run_frames(1);
    // The lower entries come into view when the list is dragged down.
    if (mission >= first_scrolled_mission) {
      console_.execute("slide Canvas/LevelSelection/LevelScrollbar 1");
      world_.run_frames(1);
    }
    if (!click("Canvas/LevelSelection/EntriesView/Entries/Mission" + std::to_string(mission))) return false;
    // Skips the cutscene as soon as its skip button shows; some cutscenes
    // have none, and those are watched to their end.
    const std::string skip = "Canvas/Loading/SkipButtons/Skip" + std::to_string(mission);
    const double until = world_.time().unscaled_time + max_start_seconds;
    bool skipped = false;
    while (world_.scenes().active_index() != mission_scene && world_.time().unscaled_time < until) {
      if (!skipped && shown(skip)) skipped = click(skip);
      world_.run_frames(1);
    }
    return world_.scenes().active_index() == mission_scene;
  }

  Outcome play_mission(int /*mission*/) {
    Outcome outcome;
    outcome.started = world_.time().time;
    // Playing the missions is still to come: the run stops here.
    outcome.result = "unplayable";
    return outcome;
  }

  void print_progress(int mission, const Outcome& outcome) {
    ++missions_played_;
    out_ << "mission " << mission << ": " << outcome.result << " kills = 0 shots = 0 hits taken = 0 cash = "
         << world_.prefs().get_int("Cash") << " time = " << engine::codec::format_float(world_.time().time - outcome.started)
         << "\n";
  }

  int fail(const std::string& why) {
    out_ << "autoplay: " << why << "\n";
    return summary(false);
  }

  int summary(bool cleared) {
    out_ << "autoplay: " << (cleared ? "all missions cleared" : "stopped") << " missions played = " << missions_played_
         << " unlocked = " << lock_level() << " cash = " << world_.prefs().get_int("Cash")
         << " game time = " << engine::codec::format_float(world_.time().time) << "\n";
    return cleared ? exit_ok : exit_failed;
  }

  engine::World& world_;
  Console& console_;
  std::ostream& out_;
  int missions_played_ = 0;
  const int max_attempts_ = 64;
};

}  // namespace

int run_autoplay(engine::World& world, Console& console, std::ostream& out) {
  return Autoplay(world, console, out).run();
}

}  // namespace app
