#include "app/autoplay.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/autoplay_fighter.h"
#include "app/console.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"
#include "profile/profile_keys.h"

namespace app {

namespace {

constexpr int menu_scene = 0;
constexpr int mission_scene = 1;
// Missions from this one on sit below the mission list's fold.
constexpr int first_scrolled_mission = 5;
// Longest a cutscene and the mission scene's load, or a scene change after
// a result, may take (unscaled seconds).
constexpr double max_start_seconds = 30;
// An attempt that neither clears nor loses in this much game time is
// abandoned (paused and restarted).
constexpr double max_mission_seconds = 600;
// The whole run gives up after this much game time.
constexpr double max_game_seconds = 4 * 3600;

const std::string cleared_dialog = "Canvas/Level_ClearedDialodge";
const std::string rate_panel = "Canvas/Rateus_Panel";
const std::string game_over_dialog = "Canvas/Game_overDialodge";

class Autoplay {
 public:
  Autoplay(engine::World& world, Console& console, std::ostream& out, AutoplayLimits limits,
           std::function<bool()> after_frame)
      : world_(world),
        console_(console),
        out_(out),
        until_(std::clamp(limits.until, 1, profile::kMissionCount)),
        max_attempts_(limits.attempts),
        after_frame_(std::move(after_frame)) {}

  int run() {
    next_frame();
    int mission = 0;
    while (!done()) {
      if (closed_ || world_.quit_requested()) return give_up("the game was closed");
      if (attempts_ >= max_attempts_) return give_up("mission " + std::to_string(mission) + " not cleared after " +
                                                    std::to_string(attempts_) + " attempts");
      if (world_.time().time > max_game_seconds) return give_up("out of game time");
      if (in_menu()) {
        claim_reward();
        shop();
        mission = next_mission();
        if (!start_mission(mission)) return give_up("mission " + std::to_string(mission) + " did not start");
      } else if (world_.scenes().active_index() != mission_scene || mission == 0) {
        return give_up("neither in the menu nor in a mission");
      }
      ++attempts_;
      tries_of_mission_ = mission == last_mission_ ? tries_of_mission_ + 1 : 0;
      last_mission_ = mission;
      const Outcome outcome = play_mission(mission);
      print_progress(mission, outcome);
      if (outcome.result == "unplayable") return give_up("mission " + std::to_string(mission) + " has no player");
      if (outcome.result == "stopped") return give_up("the game was closed");
      if (!leave(outcome)) return give_up("mission " + std::to_string(mission) + " could not be left");
    }
    return summary(true);
  }

 private:
  struct Outcome {
    std::string result;  // cleared, lost, timeout, unplayable, stopped
    int kills = 0;
    int shots = 0;
    int hits_taken = 0;
    double started = 0;
    double ended = 0;
  };

  // One frame of the game, and of the window it is shown in, if any.
  void next_frame() {
    world_.step();
    if (after_frame_ && !closed_ && !after_frame_()) closed_ = true;
  }

  bool shown(const std::string& path) {
    engine::GameObject* o = world_.find_object(path);
    return o && o->active_in_hierarchy();
  }
  bool in_menu() { return world_.scenes().active_index() == menu_scene; }
  int lock_level() { return profile::read(world_.prefs(), profile::LockLevel); }
  bool first_cleared(int mission) {
    return profile::present(world_.prefs(), profile::kFirstClear[std::size_t(mission - 1)]);
  }
  bool done() {
    for (int m = 1; m <= until_; ++m)
      if (!first_cleared(m)) return false;
    return true;
  }
  // "LockLevel" m unlocks the missions up to m + 1: the highest of them
  // that is not cleared yet.
  int next_mission() {
    int m = std::clamp(lock_level() + 1, 1, profile::kMissionCount);
    while (m > 1 && first_cleared(m)) --m;
    return m;
  }

  // A tap on a button, as the player's finger would give it: refused when
  // the button is hidden or covered.
  bool click(const std::string& path) {
    const auto answer = console_.execute("click " + path);
    return !answer.empty() && !Console::is_error(answer.front());
  }

  // The number a text label shows, as the player reads it.
  int label_number(const std::string& path) {
    engine::GameObject* o = world_.find_object(path);
    const engine::Text* t = o ? o->get_component<engine::Text>() : nullptr;
    if (!t) return 0;
    int n = 0;
    const std::string& s = t->text;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
  }

  // Frames (unscaled time) until `ready` holds; false when it never did.
  template <class Ready>
  bool wait_for(Ready ready) {
    const double until = world_.time().unscaled_time + max_start_seconds;
    while (!ready()) {
      if (world_.time().unscaled_time > until || world_.quit_requested() || closed_) return false;
      next_frame();
    }
    return true;
  }

  void claim_reward() {
    if (shown("Canvas/Claimpanel")) click("Canvas/Claimpanel/ClaimButton");
    next_frame();
  }

  // The weapons the profile says are bought; weapon 0 comes with every
  // mission.
  std::vector<bool> owned_weapons() {
    std::vector<bool> owned(profile::kWeaponCount);
    owned[0] = true;
    for (int k = 1; k < profile::kWeaponCount; ++k)
      owned[std::size_t(k)] = profile::read(world_.prefs(), profile::kGunlock[std::size_t(k)]) == profile::owned_value(k);
    return owned;
  }

  // The shop's shown weapon: the one whose purchase area is shown.
  int shown_weapon() {
    for (int k = 0; k < profile::kWeaponCount; ++k)
      if (shown("Canvas/GunSelectionPanel/BuyAreas/BuyArea" + std::to_string(k))) return k;
    return -1;
  }

  // Buys the strongest weapon the cash affords when it is stronger than
  // every weapon owned. The shop is browsed as the player would, reading
  // each weapon's price and whether its buy button shows; the prices seen
  // are remembered, and the shop is visited again only when they say a
  // better weapon is affordable.
  void shop() {
    const std::vector<bool> owned = owned_weapons();
    const int best_owned = int(std::find(owned.rbegin(), owned.rend(), true).base() - owned.begin()) - 1;
    const int cash = profile::read(world_.prefs(), profile::Cash);
    bool worth_a_visit = false;
    for (int k = best_owned + 1; k < profile::kWeaponCount; ++k)
      worth_a_visit |= prices_[std::size_t(k)] < 0 || prices_[std::size_t(k)] <= cash;
    if (!worth_a_visit) return;
    if (shown("Canvas/LevelSelection") && !click("Canvas/LevelSelection/BackButton")) return;
    if (!click("Canvas/MainMenu/ShopButton")) return;
    next_frame();
    int choice = -1;
    for (int i = 0; i < profile::kWeaponCount; ++i) {
      const int k = shown_weapon();
      if (k < 0) break;
      const int price = label_number("Canvas/GunSelectionPanel/PriceText");
      prices_[std::size_t(k)] = price;
      if (k > best_owned && k > choice && price <= cash && shown(buy_button(k))) choice = k;
      click("Canvas/GunSelectionPanel/NextButton");
      next_frame();
    }
    for (int i = 0; choice >= 0 && shown_weapon() != choice && i < profile::kWeaponCount; ++i) {
      click("Canvas/GunSelectionPanel/NextButton");
      next_frame();
    }
    if (choice >= 0 && shown_weapon() == choice && click(buy_button(choice))) {
      next_frame();
      out_ << "shop: bought weapon " << choice << " for " << prices_[std::size_t(choice)]
           << " cash = " << profile::read(world_.prefs(), profile::Cash) << "\n";
    }
    click("Canvas/GunSelectionPanel/BackButton");
    next_frame();
  }

  static std::string buy_button(int weapon) {
    return "Canvas/GunSelectionPanel/BuyAreas/BuyArea" + std::to_string(weapon) + "/BuyButton";
  }

  bool start_mission(int mission) {
    if (!shown("Canvas/LevelSelection")) {
      if (!click("Canvas/MainMenu/PlayButton")) return false;
      next_frame();
    }
    // The lower entries come into view when the list is dragged down.
    console_.execute(std::string("slide Canvas/LevelSelection/LevelScrollbar ") +
                     (mission >= first_scrolled_mission ? "1" : "0"));
    next_frame();
    if (!click("Canvas/LevelSelection/EntriesView/Entries/Mission" + std::to_string(mission))) return false;
    // Skips the cutscene as soon as its skip button shows; some cutscenes
    // have none, and those are watched to their end.
    const std::string skip = "Canvas/Loading/SkipButtons/Skip" + std::to_string(mission);
    bool skipped = false;
    return wait_for([&] {
      if (world_.scenes().active_index() == mission_scene) return true;
      if (!skipped && shown(skip)) skipped = click(skip);
      return false;
    });
  }

  Outcome play_mission(int mission) {
    Outcome outcome;
    outcome.started = world_.time().time;
    // The intro panel over the mission waits for its skip button.
    if (shown("Canvas/CutScenePanel")) click("Canvas/CutScenePanel/SkipButton");
    AutoplayFighter fighter(world_, mission, tries_of_mission_);
    if (!fighter.ready()) {
      outcome.result = "unplayable";
      return outcome;
    }
    fighter.take_best_weapon(owned_weapons());
    while (outcome.result.empty()) {
      if (shown(cleared_dialog) || shown(rate_panel)) outcome.result = "cleared";
      else if (shown(game_over_dialog)) outcome.result = "lost";
      else if (world_.time().time - outcome.started > max_mission_seconds) outcome.result = "timeout";
      else if (world_.quit_requested() || closed_) outcome.result = "stopped";
      if (!outcome.result.empty()) break;
      fighter.frame();
      next_frame();
      fighter.after_frame();
    }
    fighter.let_go();
    // What was paid for is on the cleared dialog; a lost run's count is on
    // the mission's display.
    outcome.kills = label_number(outcome.result == "cleared" ? cleared_dialog + "/KillsText"
                                                              : std::string("Canvas/Game_Play/EnemyText"));
    outcome.shots = fighter.shots();
    outcome.hits_taken = fighter.hits_taken();
    outcome.ended = world_.time().time;
    return outcome;
  }

  // From the result: `next` after a clear (the rate panel answered first),
  // `restart` after a loss, pause and restart after a timeout. Waits for
  // the scene that follows.
  bool leave(const Outcome& outcome) {
    const double loaded = world_.time().scene_load_time;
    const auto new_scene = [&] { return world_.time().scene_load_time != loaded; };
    bool asked = false;
    if (outcome.result == "cleared") {
      if (shown(rate_panel)) click(rate_panel + "/NotNowButton");
      next_frame();
      asked = wait_for([&] { return shown(cleared_dialog + "/NextButton") && click(cleared_dialog + "/NextButton"); });
    } else if (outcome.result == "lost") {
      asked = wait_for([&] { return click(game_over_dialog + "/RestartButton"); });
    } else {
      if (click("Canvas/Game_Play/PauseButton")) next_frame();
      asked = wait_for([&] { return click("Canvas/PausePanel/RestartButton"); });
    }
    return asked && wait_for(new_scene);
  }

  void print_progress(int mission, const Outcome& outcome) {
    out_ << "mission " << mission << ": " << outcome.result << " kills = " << outcome.kills
         << " shots = " << outcome.shots << " hits taken = " << outcome.hits_taken
         << " cash = " << profile::read(world_.prefs(), profile::Cash)
         << " time = " << engine::codec::format_float(outcome.ended - outcome.started) << "\n";
  }

  int give_up(const std::string& why) {
    out_ << "autoplay: gave up: " << why << "\n";
    return summary(false);
  }

  int summary(bool cleared) {
    int count = 0;
    for (int m = 1; m <= profile::kMissionCount; ++m) count += first_cleared(m);
    out_ << "autoplay: " << (cleared ? "all missions cleared" : "stopped") << " attempts = " << attempts_
         << " cleared = " << count << " unlocked = " << lock_level()
         << " cash = " << profile::read(world_.prefs(), profile::Cash)
         << " game time = " << engine::codec::format_float(world_.time().time) << "\n";
    return cleared ? exit_ok : exit_failed;
  }

  engine::World& world_;
  Console& console_;
  std::ostream& out_;
  const int until_;
  const int max_attempts_;
  const std::function<bool()> after_frame_;
  bool closed_ = false;  // the window was closed
  int attempts_ = 0;
  std::vector<int> prices_ = std::vector<int>(profile::kWeaponCount, -1);  // as the shop showed them; -1 unseen
  int last_mission_ = 0;
  int tries_of_mission_ = 0;  // earlier attempts at the mission now played
};

}  // namespace

int run_autoplay(engine::World& world, Console& console, std::ostream& out, AutoplayLimits limits,
                 std::function<bool()> after_frame) {
  return Autoplay(world, console, out, limits, std::move(after_frame)).run();
}

}  // namespace app
