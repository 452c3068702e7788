#pragma once
// The mission controller of the mission scene: marks the owned weapons,
// applies the stored volumes, polls once a second for a cleared or lost
// mission and then pays, unlocks and shows the result, and serves the
// in-mission buttons (pause, resume, restart, next, menu, intro skip, the
// rate panel and the cross-promotion links). It also shows the elapsed
// mission time, which runs while the mission is being played.
#include <string>
#include <vector>

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace kit {
class WeaponBehavior;
}

namespace missions {

class GameController : public engine::Component {
 public:
  // Scene fields, in the editor's order.
  std::vector<engine::Ref<kit::WeaponBehavior>> GUNS;  // shop order, 6 weapons
  float presentLevelTimer = 0;                         // seconds of mission time
  engine::Ref<engine::Text> gameScoreDisplay;
  int GameScore = 0;
  int Kills = 0;
  engine::Ref<engine::Text> Kills_text;
  engine::Ref<engine::Text> gamePlayKillText;  // not used by the code
  std::vector<engine::Ref<engine::GameObject>> objectiveElements;  // not used by the code
  engine::Ref<engine::GameObject> Game_Play;
  engine::Ref<engine::GameObject> Game_overDialodge;
  engine::Ref<engine::GameObject> Level_ClearedDialodge;
  engine::Ref<engine::GameObject> PausePanel;
  engine::Ref<engine::GameObject> CutScenePanel;
  engine::Ref<engine::GameObject> loadingBG;
  engine::Ref<engine::GameObject> Rateus_Panel;
  bool isGameOver = false;
  bool isgaming = false;
  engine::Ref<engine::AudioSource> bgMusic;
  engine::Ref<engine::AudioSource> buttonsource;
  engine::AssetRef<engine::AudioClip> winningSound;
  engine::AssetRef<engine::AudioClip> instructions;  // not used by the code
  engine::AssetRef<engine::AudioClip> tempClip;      // not used by the code
  engine::AssetRef<engine::AudioClip> FailedClip;
  engine::AssetRef<engine::AudioClip> ButtonPress;
  engine::AssetRef<engine::AudioClip> StarSound;  // not used by the code
  bool IsGameOverSound = false;
  bool iscallonce = false;
  bool game = false;
  bool isadshow = false;
  // The mission-time label of the in-mission display ("mm:ss"); optional.
  engine::Ref<engine::Text> levelTimeText;

  // Class-wide: missions cleared since the application started, and whether
  // the current mission's target is met (set by the level manager).
  static inline int levelCount = 0;
  static inline bool islevelCleared = false;

  static GameController& Instance() { return *instance; }

  static void describe(engine::TypeBuilder<GameController>& t);

  void GunUnlocking();
  void UpdateTime();
  void LevelClear();
  void GameOver();
  void timeScale();
  void CheckingLockLogic();
  void Pause();
  void Resume();
  void restart();
  void next();
  void Menu();
  void Skip();
  void NOtNow();
  void RateUs();
  void OpenPromoLinkA();
  void OpenPromoLinkB();
  void OpenPromoLinkC();

  void on_create() override;
  void on_start() override;
  void on_update() override;

 private:
  static inline engine::Ref<GameController> instance;

  void click();
  void apply_stored_volumes();
  void save_carried_weapon();
  void ask_for_ad(bool display_first);
  void play_jingle(const engine::AssetRef<engine::AudioClip>& clip);
  void set_global_volume(float volume);

  // Working state.
  int mins = 0;
  int secs = 0;
  std::string levelTime;
};

}  // namespace missions
