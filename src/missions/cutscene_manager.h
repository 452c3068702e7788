#pragma once
// The cutscene director of the menu scene: plays the intro (mission 1 only)
// and the chosen mission's cutscene, shows the matching skip button, and,
// when its wait runs out or the player taps skip, asks for an interstitial,
// shows the loading text, advances the cutscene by 6 seconds and loads the
// mission scene in the background. It sits on the object the menu keeps
// hidden until a mission is chosen (Gamemanager.cut_sceneManager).
#include <vector>

#include "platform/cutscene/cutscene.h"
#include "platform/engine/engine.h"

namespace missions {

class CutScene_Manager : public engine::Component {
 public:
  // Scene fields, in the editor's order.
  engine::Ref<engine::GameObject> Instruction_Image;
  std::vector<engine::Ref<engine::GameObject>> SkipButtons;  // 0: the intro's; n: mission n's
  engine::Ref<cutscene::Cutscene> StartScene;
  engine::Ref<cutscene::Cutscene> Level1Scene;
  engine::Ref<cutscene::Cutscene> Level2Scene;
  engine::Ref<cutscene::Cutscene> Level3Scene;
  engine::Ref<cutscene::Cutscene> Level4Scene;
  engine::Ref<cutscene::Cutscene> Level5Scene;
  engine::Ref<cutscene::Cutscene> Level6Scene;
  engine::Ref<cutscene::Cutscene> Level7Scene;
  engine::Ref<cutscene::Cutscene> Level8Scene;
  engine::Ref<engine::Text> loading_text;
  bool StartCut = false;  // the intro ends by itself after its wait
  bool cut = false;       // a mission's cutscene hands over by itself after its wait

  static CutScene_Manager& Instance() { return *instance; }

  static void describe(engine::TypeBuilder<CutScene_Manager>& t);

  // Entries.
  void Start_scene();
  void Level1();  // ends the intro; also the intro's skip button
  void Level2();
  void Level3();
  void Level4();
  void Level5();
  void Level6();
  void Level7();
  void Level8();

  // Hand-overs to the mission scene: skip button n, or mission n's routine.
  void PlayLevel1();
  void PlayLevel2();
  void PlayLevel3();
  void PlayLevel4();
  void PlayLevel5();
  void PlayLevel6();
  void PlayLevel7();
  void PlayLevel8();

  // Routines, started by name: each waits once, then makes one guarded call.
  engine::Routine SkipStart();
  engine::Routine FirstScene();
  engine::Routine Scene_2();
  engine::Routine Scene_3();
  engine::Routine Scene_4();
  engine::Routine Scene_5();
  engine::Routine Scene_6();
  engine::Routine Scene_7();
  engine::Routine Scene_8();

  void on_create() override;
  void on_start() override;

 private:
  static inline engine::Ref<CutScene_Manager> instance;

  cutscene::Cutscene& scene_of(int mission);
  engine::GameObject& skip_button(int index);
  void play_mission(int mission);
  void play_level(int mission);
  engine::Routine mission_wait(int mission);
};

}  // namespace missions
