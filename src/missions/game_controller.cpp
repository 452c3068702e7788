/*
 * Runs one mission from scene start to its result. The mission clock advances each frame, while a
 * repeating poll watches two flags, islevelCleared and isGameOver, and queues LevelClear or
 * GameOver a second after it sees one raised. Those handlers may run more than once for the same
 * result, so one-time work such as paying cash sits behind latches that on_start arms. The button
 * methods switch panels, volumes and the world's time scale, then resume play or load a scene.
 * Cash, unlocks, volumes and the carried weapon go through the stored profile, which is how they
 * outlast a scene load.
 */
#include "missions/game_controller.h"

#include <cmath>
#include <cstdio>

#include "ads/ad_manager.h"
#include "platform/kit/weapon_behavior.h"
#include "platform/kit/weapon_inventory.h"
#include "profile/profile_keys.h"
#include "progression/gamemanager.h"
#include "progression/links.h"

namespace missions {

namespace {

constexpr float kClickVolume = 0.5f;
constexpr float kPollInterval = 1.0f;   // seconds of game time between polls
constexpr float kHandlingDelay = 1.0f;  // from the poll that sees a flag to its handling
constexpr float kStopDelay = 1.0f;      // from the game-over handling to time scale 0
constexpr int kMenuScene = 0;
constexpr const char* kCarriedWeaponTag = "gun";

}  // namespace

void GameController::describe(engine::TypeBuilder<GameController>& t) {
  t.instance(&instance)
      .field("GUNS", &GameController::GUNS)
      .field("presentLevelTimer", &GameController::presentLevelTimer)
      .field("mins", &GameController::mins)
      .field("secs", &GameController::secs)
      .field("levelTime", &GameController::levelTime)
      .field("gameScoreDisplay", &GameController::gameScoreDisplay)
      .field("GameScore", &GameController::GameScore)
      .field("Kills", &GameController::Kills)
      .field("Kills_text", &GameController::Kills_text)
      .optional_field("gamePlayKillText", &GameController::gamePlayKillText)
      .optional_field("objectiveElements", &GameController::objectiveElements)
      .field("Game_Play", &GameController::Game_Play)
      .field("Game_overDialodge", &GameController::Game_overDialodge)
      .field("Level_ClearedDialodge", &GameController::Level_ClearedDialodge)
      .field("PausePanel", &GameController::PausePanel)
      .field("CutScenePanel", &GameController::CutScenePanel)
      .field("loadingBG", &GameController::loadingBG)
      .field("Rateus_Panel", &GameController::Rateus_Panel)
      .static_field("levelCount", &GameController::levelCount)
      .static_field("islevelCleared", &GameController::islevelCleared)
      .field("isGameOver", &GameController::isGameOver)
      .field("isgaming", &GameController::isgaming)
      .field("bgMusic", &GameController::bgMusic)
      .field("buttonsource", &GameController::buttonsource)
      .field("winningSound", &GameController::winningSound)
      .field("instructions", &GameController::instructions)
      .field("tempClip", &GameController::tempClip)
      .field("FailedClip", &GameController::FailedClip)
      .field("ButtonPress", &GameController::ButtonPress)
      .field("StarSound", &GameController::StarSound)
      .field("IsGameOverSound", &GameController::IsGameOverSound)
      .field("iscallonce", &GameController::iscallonce)
      .field("game", &GameController::game)
      .field("isadshow", &GameController::isadshow)
      .optional_field("levelTimeText", &GameController::levelTimeText);
  // The strings passed to invoke and invoke_repeating below ("UpdateTime", "LevelClear",
  // "GameOver", "timeScale") are names registered here, so a rename has to change both places.
  t.method("GunUnlocking", &GameController::GunUnlocking)
      .method("UpdateTime", &GameController::UpdateTime)
      .method("LevelClear", &GameController::LevelClear)
      .method("GameOver", &GameController::GameOver)
      .method("timeScale", &GameController::timeScale)
      .method("CheckingLockLogic", &GameController::CheckingLockLogic)
      .method("Pause", &GameController::Pause)
      .method("Resume", &GameController::Resume)
      .method("restart", &GameController::restart)
      .method("next", &GameController::next)
      .method("Menu", &GameController::Menu)
      .method("Skip", &GameController::Skip)
      .method("NOtNow", &GameController::NOtNow)
      .method("RateUs", &GameController::RateUs)
      .method("OpenPromoLinkA", &GameController::OpenPromoLinkA)
      .method("OpenPromoLinkB", &GameController::OpenPromoLinkB)
      .method("OpenPromoLinkC", &GameController::OpenPromoLinkC);
}

// ---- life cycle -------------------------------------------------------------

void GameController::on_create() {
  instance = this;
  GunUnlocking();
}

void GameController::on_start() {
  IsGameOverSound = true;
  iscallonce = true;
  game = true;
  isadshow = true;
  Rateus_Panel->set_active(false);
  invoke_repeating("UpdateTime", 0, kPollInterval);
  // This flag is static and keeps its value across scene loads. Without the reset, a mission
  // started after a cleared one would be polled as already won.
  islevelCleared = false;
  isGameOver = false;
  apply_stored_volumes();
}

void GameController::on_update() {
  // The mission clock runs in game time while the mission is played: not
  // while paused (time scale 0), nor once it is cleared or lost.
  if (game) presentLevelTimer += time().delta_time;
  mins = static_cast<int>(presentLevelTimer / 60);
  // The remainder within the current minute: at 125.4 seconds mins is 2 and secs is 5, shown as
  // "02:05".
  secs = static_cast<int>(std::fmod(presentLevelTimer, 60.0f));
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", mins, secs);
  levelTime = text;
  if (levelTimeText) levelTimeText->text = levelTime;
}

// ---- weapons, volumes, clicks ------------------------------------------------

void GameController::GunUnlocking() {
  // Only ever marks: a weapon that does not match keeps what the scene gave it.
  const auto& store = prefs();
  // The second bound lets the scene list fewer weapons than the profile knows; the extra profile
  // entries are then not read.
  for (int k = 0; k < profile::kWeaponCount && k < static_cast<int>(GUNS.size()); ++k) {
    const int value = profile::read(store, profile::kGunlock[static_cast<size_t>(k)]);
    // The first weapon counts as owned with a stored 0 as well as 1. Each later weapon needs
    // exactly its own owned_value(k), so another non-zero number does not unlock it.
    const bool owned = k == 0 ? (value == 0 || value == 1) : value == profile::owned_value(k);
    if (owned) GUNS[static_cast<size_t>(k)]->owned = true;
  }
}

void GameController::click() { buttonsource->play_one_shot(ButtonPress, kClickVolume); }

void GameController::set_global_volume(float volume) { world().service<engine::AudioMixer>().set_global_volume(volume); }

// Two separate settings: "music" drives only the music source, while "sound" sets the mixer's
// global volume. Nothing is written back, so this can be called again to undo a temporary mute.
void GameController::apply_stored_volumes() {
  bgMusic->volume = profile::read(prefs(), profile::music);
  set_global_volume(profile::read(prefs(), profile::sound));
}

void GameController::save_carried_weapon() {
  engine::GameObject* gun = world().find_with_tag(kCarriedWeaponTag);
  kit::WeaponInventory* inventory = gun ? gun->get_component<kit::WeaponInventory>() : nullptr;
  if (!inventory) {
    // Without a carried weapon there is nothing to remember; the stored one stays.
    log().warning("GameController: no weapon inventory on an object tagged \"gun\"; \"currentWeapon\" is kept");
    return;
  }
  profile::write(prefs(), profile::currentWeapon, inventory->currentWeapon);
}

void GameController::ask_for_ad(bool display_first) {
  // The ad object comes with every scene build; a world without one (a bare
  // test scene) shows no ad instead of failing the button.
  ads::AdManager* facade = ads::AdManager::Instance.get();
  if (!facade) {
    log().warning("GameController: no ad object, no advertisement shown");
    return;
  }
  if (display_first) facade->Interstitial_Display_First();
  else facade->Interstitial_Video_First();
}

// Reuses the music source, so the jingle replaces the background track and plays once without
// looping. The profile key Music is an on/off switch compared with ON; it is a different key from
// music, which holds the volume.
void GameController::play_jingle(const engine::AssetRef<engine::AudioClip>& clip) {
  if (profile::read(prefs(), profile::Music) != progression::Gamemanager::ON) return;
  bgMusic->clip = clip;
  bgMusic->loop = false;
  bgMusic->play();
}

// ---- the poll and its handling ----------------------------------------------------

void GameController::UpdateTime() {
  // Nothing in this class lowers islevelCleared before the next on_start, so every later poll
  // queues LevelClear again. iscallonce keeps those repeats from paying twice.
  if (islevelCleared) invoke("LevelClear", kHandlingDelay);
  if (isGameOver) invoke("GameOver", kHandlingDelay);
}

void GameController::LevelClear() {
  if (iscallonce) {
    auto& store = prefs();
    isadshow = false;
    save_carried_weapon();
    game = false;
    gameScoreDisplay->text = std::to_string(GameScore);
    Kills_text->text = std::to_string(Kills);
    const int cash = profile::read(store, profile::Cash) + GameScore;
    profile::write(store, profile::Cash, cash);
    log().info("Cash: " + std::to_string(cash));
    ++levelCount;
    // levelCount is static, so its parity carries over from mission to mission. The first clear
    // makes it 1 and the result dialog comes from the odd check further down. The second makes it
    // 2: the rate panel opens if isttime is absent, otherwise the dialog opens directly.
    if (levelCount % 2 == 0) {
      if (!profile::present(store, profile::isttime)) Rateus_Panel->set_active(true);
      else Level_ClearedDialodge->set_active(true);
    }
    play_jingle(winningSound);
    CheckingLockLogic();
    iscallonce = false;
  }
  isgaming = false;
  world().time().time_scale = 1;
  // Outside the latch, so repeated calls show the dialog again after odd clears. After even clears
  // they leave the choice between rate panel and dialog alone.
  if (levelCount % 2 != 0) Level_ClearedDialodge->set_active(true);
  Game_Play->set_active(false);
}

// Records progress only on the first clear of the chosen mission. Clearing mission 5 for the first
// time raises its flag and writes 5 to LockLevel; replaying mission 3, whose flag is already
// present, leaves that 5 untouched. A LevelLoad outside the mission range matches no pass of the
// loop and writes nothing.
void GameController::CheckingLockLogic() {
  auto& store = prefs();
  const int chosen = profile::read(store, profile::LevelLoad);
  for (int m = 1; m <= profile::kMissionCount; ++m) {
    const profile::FlagKey flag = profile::kFirstClear[static_cast<size_t>(m - 1)];
    if (chosen == m && !profile::present(store, flag)) {
      profile::raise(store, flag);
      profile::write(store, profile::LockLevel, m);
    }
  }
}

void GameController::GameOver() {
  save_carried_weapon();
  Game_Play->set_active(false);
  game = false;
  Game_overDialodge->set_active(true);
  // The stop is delayed, so the game keeps running for a moment behind the dialog before timeScale
  // freezes it.
  invoke("timeScale", kStopDelay);
  // Lowering isGameOver stops later polls from queuing this handler. A call already queued by then
  // still runs, and the IsGameOverSound latch keeps it from starting the jingle again.
  if (IsGameOverSound) {
    play_jingle(FailedClip);
    isadshow = false;
    isGameOver = false;
    IsGameOverSound = false;
  }
}

void GameController::timeScale() { world().time().time_scale = 0; }

// ---- buttons ------------------------------------------------------------------------

void GameController::Pause() {
  // The mute touches only the live volumes, not the profile, which is why Resume can restore them
  // with apply_stored_volumes. Time scale 0 also holds the poll, since it counts game time.
  game = false;
  save_carried_weapon();
  set_global_volume(0);
  bgMusic->volume = 0;
  world().time().time_scale = 0;
  click();
  Game_Play->set_active(false);
  PausePanel->set_active(true);
  ask_for_ad(false);
}

void GameController::Resume() {
  game = true;
  // Comes before the click, because Pause left the global volume at 0.
  apply_stored_volumes();
  click();
  Game_Play->set_active(true);
  PausePanel->set_active(false);
  world().time().time_scale = 1;
}

void GameController::restart() {
  ask_for_ad(true);
  click();
  apply_stored_volumes();
  world().time().time_scale = 1;  // also from the game-over dialog, where the game stands still
  // The poll and a stop the game-over handling still has to come would
  // otherwise run on while the load keeps this scene, and freeze the
  // restarted mission.
  cancel_invoke();
  // Reloads the current scene. LevelLoad is not changed here, so the same mission is chosen again.
  world().scenes().load_async(world().scenes().active_index());
}

void GameController::next() {
  ask_for_ad(true);
  apply_stored_volumes();
  progression::Gamemanager::isLevel = true;  // the menu opens at the mission list
  world().scenes().load_async(kMenuScene);
  loadingBG->set_active(true);
}

void GameController::Menu() {
  if (profile::read(prefs(), profile::Music) == progression::Gamemanager::ON) {
    bgMusic->set_enabled(true);
    set_global_volume(1);
  }
  ask_for_ad(true);
  world().scenes().load(kMenuScene);
  loadingBG->set_active(true);
  // Pause and timeScale leave the world's time scale at 0; this sets it running again for the
  // menu.
  world().time().time_scale = 1;
}

void GameController::Skip() {
  click();
  apply_stored_volumes();
  CutScenePanel->set_active(false);
  Game_Play->set_active(true);
  isgaming = true;
}

// Leaves isttime unset, so the rate panel can return at the next even clear.
void GameController::NOtNow() {
  Rateus_Panel->set_active(false);
  Level_ClearedDialodge->set_active(true);
  ask_for_ad(false);
}

void GameController::RateUs() {
  Level_ClearedDialodge->set_active(true);
  Rateus_Panel->set_active(false);
  world().app().open_url(progression::game_links().storePageLink);
  // Once this flag is present, LevelClear skips the rate panel and opens the result dialog on even
  // clears too.
  profile::raise(prefs(), profile::isttime);
}

void GameController::OpenPromoLinkA() { world().app().open_url(progression::game_links().promoLinkA); }
void GameController::OpenPromoLinkB() { world().app().open_url(progression::game_links().promoLinkB); }
void GameController::OpenPromoLinkC() { world().app().open_url(progression::game_links().promoLinkC); }

}  // namespace missions
