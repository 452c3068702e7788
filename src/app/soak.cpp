#include "app/soak.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "ads/ads_service.h"
#include "app/console.h"
#include "app/console_text.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/world.h"
#include "profile/profile_keys.h"

namespace app {

namespace {

constexpr int kMenuScene = 0;
constexpr int kMissionScene = 1;
constexpr int kFirstScrolledMission = 5;  // entries from this one on sit below the list's fold
constexpr double kMaxLoadSeconds = 60;    // unscaled: a cutscene, its ad and the scene's load
constexpr double kMaxAdSeconds = 30;      // unscaled: the longest full-screen ad
constexpr double kHandlingSeconds = 2.5;  // the controller's poll and its one-second delay
constexpr std::uint64_t kSoakStream = 0x50A4;  // keeps the soak's draws apart from the world's

// The process's resident size now and its peak, in kB; 0 where /proc has none.
struct Resident {
  long now_kb = 0;
  long peak_kb = 0;
};

Resident read_resident() {
  Resident r;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) r.now_kb = std::stol(line.substr(6));
    if (line.starts_with("VmHWM:")) r.peak_kb = std::stol(line.substr(6));
  }
  return r;
}

// Starts a new peak: the kernel sets the high-water mark to the size now.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Counts the scenes built, so a reload of the same scene is seen too.
struct SceneLoads : engine::Subsystem {
  int count = 0;
  void on_scene_loaded(engine::Scene&) override { ++count; }
};

class Soak {
 public:
  Soak(engine::World& world, Console& console, std::ostream& out, int missions)
      : world_(world), console_(console), out_(out), missions_(missions), rng_(world.options().seed ^ kSoakStream) {
    auto loads = std::make_unique<SceneLoads>();
    loads_ = loads.get();
    world_.add_subsystem(std::move(loads));
  }

  int run() {
    world_.run_frames(1);
    for (int run = 1; run <= missions_; ++run) {
      reset_peak();
      steps_.clear();
      const double started = world_.time().unscaled_time;
      if (!vary_ads() || (in_menu() && !start_from_menu())) return fail(run);
      const int mission = profile::read(world_.prefs(), profile::LevelLoad);
      if (!play_mission(mission)) return fail(run);
      const Resident r = read_resident();
      peak_kb_ = std::max(peak_kb_, r.peak_kb);
      out_ << "soak " << run << ": mission " << mission << " steps =" << steps_ << ", rss = " << r.now_kb
           << " kB, peak = " << r.peak_kb << " kB, time = "
           << engine::codec::format_float(world_.time().unscaled_time - started) << "\n";
    }
    summary();
    return exit_ok;
  }

 private:
  // ---- taps and waits ----

  bool shown(const std::string& path) {
    engine::GameObject* o = world_.find_object(path);
    return o && o->active_in_hierarchy();
  }
  bool in_menu() { return world_.scenes().active_index() == kMenuScene; }
  bool chance(float p) { return rng_.value() < p; }

  // One console line; an error answer ends the soak with that answer.
  bool command(const std::string& line) {
    const auto answer = console_.execute(line);
    if (!answer.empty() && Console::is_error(answer.front())) {
      problem_ = line + ": " + answer.front();
      return false;
    }
    return true;
  }
  bool click(const std::string& path) { return command("click " + path); }
  void wait(double seconds) { command("wait " + engine::codec::format_float(seconds)); }
  void step(const std::string& name) { steps_ += " " + name; }

  // A full-screen ad covers the game: a player waits for it to end.
  void wait_for_ad() {
    ads::AdsService* ads = world_.subsystem<ads::AdsService>();
    const double until = world_.time().unscaled_time + kMaxAdSeconds;
    while (ads && ads->networks().screen().showing() && world_.time().unscaled_time < until) world_.run_frames(1);
  }

  // Runs frames until a scene has been built after the tap that asked for it.
  bool wait_for_load(int loads_before, int scene) {
    const double until = world_.time().unscaled_time + kMaxLoadSeconds;
    while (loads_->count == loads_before && world_.time().unscaled_time < until) world_.run_frames(1);
    world_.run_frames(2);
    wait_for_ad();
    if (loads_->count != loads_before && world_.scenes().active_index() == scene) return true;
    problem_ = "scene " + std::to_string(scene) + " did not load";
    return false;
  }

  // Each network's loads fail at their own seeded chance, and sometimes a
  // display interstitial fails to show.
  bool vary_ads() {
    const float fill[] = {0.0f, 0.5f, 0.8f, 1.0f};
    return command("adnet display fill all " + engine::codec::format_float(fill[rng_.range_int(0, 4)])) &&
           command("adnet video fill all " + engine::codec::format_float(fill[rng_.range_int(0, 4)])) &&
           command(std::string("adnet display fail-show interstitial ") + (chance(0.2f) ? "true" : "false"));
  }

  // ---- the menu ----

  bool start_from_menu() {
    if (shown("Canvas/Claimpanel") && !click("Canvas/Claimpanel/ClaimButton")) return false;
    world_.run_frames(1);
    if (shown("Canvas/MainMenu") && chance(0.25f) && !change_settings()) return false;
    if (!shown("Canvas/LevelSelection") && !click("Canvas/MainMenu/PlayButton")) return false;
    world_.run_frames(1);
    const int unlocked = std::min(profile::read(world_.prefs(), profile::LockLevel) + 1, profile::kMissionCount);
    // Mostly the newest mission, so that a soak reaches every level.
    const int mission = chance(0.6f) ? unlocked : rng_.range_int(1, unlocked + 1);
    if (!command(std::string("slide Canvas/LevelSelection/LevelScrollbar ") +
                 (mission >= kFirstScrolledMission ? "1" : "0")))
      return false;
    world_.run_frames(1);
    const int loads = loads_->count;
    if (!click("Canvas/LevelSelection/EntriesView/Entries/Mission" + std::to_string(mission))) return false;
    // The cutscene is skipped as soon as its skip button shows, or watched.
    const bool skip = chance(0.7f);
    step(skip ? "skip-cutscene" : "watch-cutscene");
    const std::string button = "Canvas/Loading/SkipButtons/Skip" + std::to_string(mission);
    const double until = world_.time().unscaled_time + kMaxLoadSeconds;
    while (loads_->count == loads && world_.time().unscaled_time < until) {
      if (skip && shown(button)) click(button);
      world_.run_frames(1);
    }
    return wait_for_load(loads, kMissionScene);
  }

  bool change_settings() {
    step("settings");
    if (!click("Canvas/MainMenu/SettingsButton")) return false;
    world_.run_frames(1);
    for (const char* slider : {"MusicSlider", "SoundSlider", "SensitivitySlider"})
      if (!command(std::string("slide Canvas/SettingsPanel/") + slider + " " +
                   engine::codec::format_float(rng_.range(0.0f, 1.0f))))
        return false;
    if (!command(std::string("toggle Canvas/SettingsPanel/AutoFireToggle ") + (chance(0.5f) ? "true" : "false")))
      return false;
    world_.run_frames(1);
    return click("Canvas/SettingsPanel/BackButton");
  }

  // ---- the mission ----

  bool lost() { return shown("Canvas/Game_overDialodge"); }

  bool play_mission(int mission) {
    world_.run_frames(2);
    wait_for_ad();
    if (shown("Canvas/CutScenePanel") && !click("Canvas/CutScenePanel/SkipButton")) return false;
    const int steps = rng_.range_int(0, 4);
    for (int i = 0; i < steps && !lost(); ++i)
      if (!random_step()) return false;
    return finish(mission);
  }

  bool random_step() {
    switch (rng_.range_int(0, 4)) {
      case 0:
        step("fight");
        wait(rng_.range(0.5f, 5.0f));
        return true;
      case 1:
        step("pause");
        if (!click("Canvas/Game_Play/PauseButton")) return false;
        wait_for_ad();
        wait(rng_.range(0.2f, 2.0f));
        if (!click("Canvas/PausePanel/ResumeButton")) return false;
        world_.run_frames(1);
        return true;
      case 2:
        step("background");
        command("app pause");
        wait(rng_.range(0.1f, 1.0f));
        command("app resume");
        world_.run_frames(2);
        wait_for_ad();
        return true;
      default:
        step("kill-one");
        console_.execute("damage Soldier1 1000");  // refused when Soldier1 has fallen already
        return true;
    }
  }

  // Clears, loses or leaves the mission, then restart, next or Menu.
  bool finish(int mission) {
    const int way = lost() ? 2 : rng_.range_int(0, 3);
    std::string panel;
    if (way == 0) {
      step("clear");
      if (!command("damage all 1000")) return false;
      // A drum that a stray shot blew up already is gone: the cleared dialog tells.
      if (mission == 1) console_.execute("call ExplosiveObject.ApplyDamage 100");
      wait(kHandlingSeconds);
      wait_for_ad();
      if (shown("Canvas/Rateus_Panel")) {
        if (!click("Canvas/Rateus_Panel/NotNowButton")) return false;
        world_.run_frames(2);
        wait_for_ad();
      }
      panel = "Canvas/Level_ClearedDialodge";
    } else if (way == 1) {
      step("pause");
      if (!click("Canvas/Game_Play/PauseButton")) return false;
      wait_for_ad();
      panel = "Canvas/PausePanel";
    } else {
      step(lost() ? "lost" : "die");
      if (!lost() && !command("call PlayerBody.ApplyDamage 1000")) return false;
      wait(kHandlingSeconds);
      panel = "Canvas/Game_overDialodge";
    }
    if (!shown(panel)) {
      problem_ = panel + " did not show";
      return false;
    }
    return leave(panel, way == 0);
  }

  bool leave(const std::string& panel, bool cleared) {
    const int pick = rng_.range_int(0, cleared ? 3 : 2);
    const int loads = loads_->count;
    if (pick == 0) {
      step("restart");
      return click(panel + "/RestartButton") && wait_for_load(loads, kMissionScene);
    }
    if (pick == 1) {
      step("menu");
      return click(panel + "/MenuButton") && wait_for_load(loads, kMenuScene) && shown("Canvas/MainMenu");
    }
    step("next");
    return click(panel + "/NextButton") && wait_for_load(loads, kMenuScene) && shown("Canvas/LevelSelection");
  }

  // ---- the end ----

  int fail(int run) {
    out_ << "soak " << run << ": stopped: " << (problem_.empty() ? "a step failed" : problem_) << "\n";
    return exit_failed;
  }

  // The summary, then the store as the player's quit leaves it.
  void summary() {
    world_.quit();
    out_ << "soak: " << missions_ << " missions, unlocked = " << profile::read(world_.prefs(), profile::LockLevel)
         << ", cash = " << profile::read(world_.prefs(), profile::Cash)
         << ", game time = " << engine::codec::format_float(world_.time().time)
         << ", peak = " << peak_kb_ << " kB\n";
    for (const std::string& key : world_.prefs().keys())
      for (const std::string& line : console_.execute("pref get " + printable_word(key)))
        out_ << line << "\n";
  }

  engine::World& world_;
  Console& console_;
  std::ostream& out_;
  const int missions_;
  engine::Random rng_;
  SceneLoads* loads_ = nullptr;  // owned by the world
  std::string steps_;
  std::string problem_;
  long peak_kb_ = 0;
};

}  // namespace

int run_soak(engine::World& world, Console& console, std::ostream& out, int missions) {
  return Soak(world, console, out, missions).run();
}

}  // namespace app
