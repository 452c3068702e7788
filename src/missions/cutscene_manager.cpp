#include "missions/cutscene_manager.h"

#include <stdexcept>
#include <string>

#include "ads/ad_manager.h"
#include "profile/profile_keys.h"

namespace missions {

namespace {

constexpr float kIntroWait = 16.0f;   // seconds from the intro's start to mission 1's cutscene
constexpr float kMissionWait = 7.0f;  // seconds from a mission's cutscene to the hand-over
constexpr float kLoadingStep = 6.0f;  // seconds the cutscene moves on when the mission scene starts loading
constexpr int kMissionScene = 1;      // build index
constexpr int kSkipButtons = 9;
constexpr int kSkipButtonsAtStart = 6;  // "LevelLoad" 1 to 6 show a skip button at start-up

}  // namespace

void CutScene_Manager::describe(engine::TypeBuilder<CutScene_Manager>& t) {
  t.instance(&instance)
      .field("Instruction_Image", &CutScene_Manager::Instruction_Image)
      .field("SkipButtons", &CutScene_Manager::SkipButtons)
      .field("StartScene", &CutScene_Manager::StartScene)
      .field("Level1Scene", &CutScene_Manager::Level1Scene)
      .field("Level2Scene", &CutScene_Manager::Level2Scene)
      .field("Level3Scene", &CutScene_Manager::Level3Scene)
      .field("Level4Scene", &CutScene_Manager::Level4Scene)
      .field("Level5Scene", &CutScene_Manager::Level5Scene)
      .field("Level6Scene", &CutScene_Manager::Level6Scene)
      .field("Level7Scene", &CutScene_Manager::Level7Scene)
      .field("Level8Scene", &CutScene_Manager::Level8Scene)
      .field("loading_text", &CutScene_Manager::loading_text)
      .field("StartCut", &CutScene_Manager::StartCut)
      .field("cut", &CutScene_Manager::cut);
  t.method("Start_scene", &CutScene_Manager::Start_scene)
      .method("Level1", &CutScene_Manager::Level1)
      .method("Level2", &CutScene_Manager::Level2)
      .method("Level3", &CutScene_Manager::Level3)
      .method("Level4", &CutScene_Manager::Level4)
      .method("Level5", &CutScene_Manager::Level5)
      .method("Level6", &CutScene_Manager::Level6)
      .method("Level7", &CutScene_Manager::Level7)
      .method("Level8", &CutScene_Manager::Level8)
      .method("PlayLevel1", &CutScene_Manager::PlayLevel1)
      .method("PlayLevel2", &CutScene_Manager::PlayLevel2)
      .method("PlayLevel3", &CutScene_Manager::PlayLevel3)
      .method("PlayLevel4", &CutScene_Manager::PlayLevel4)
      .method("PlayLevel5", &CutScene_Manager::PlayLevel5)
      .method("PlayLevel6", &CutScene_Manager::PlayLevel6)
      .method("PlayLevel7", &CutScene_Manager::PlayLevel7)
      .method("PlayLevel8", &CutScene_Manager::PlayLevel8);
  t.routine("SkipStart", &CutScene_Manager::SkipStart)
      .routine("FirstScene", &CutScene_Manager::FirstScene)
      .routine("Scene_2", &CutScene_Manager::Scene_2)
      .routine("Scene_3", &CutScene_Manager::Scene_3)
      .routine("Scene_4", &CutScene_Manager::Scene_4)
      .routine("Scene_5", &CutScene_Manager::Scene_5)
      .routine("Scene_6", &CutScene_Manager::Scene_6)
      .routine("Scene_7", &CutScene_Manager::Scene_7)
      .routine("Scene_8", &CutScene_Manager::Scene_8);
}

// ---- life cycle -------------------------------------------------------------

void CutScene_Manager::on_create() { instance = this; }

// The menu shows this object and calls the entry in the same step, so this
// runs after the entry, with "LevelLoad" already holding the chosen mission.
void CutScene_Manager::on_start() {
  const int level = profile::read(prefs(), profile::LevelLoad);
  // Mission 1 begins with the intro, whose skip button is index 0; missions
  // 7 and 8 show none here.
  if (level == 1) skip_button(0).set_active(true);
  for (int n = 2; n <= kSkipButtonsAtStart; ++n)
    if (level == n) skip_button(n).set_active(true);
}

// ---- scene lists -------------------------------------------------------------

cutscene::Cutscene& CutScene_Manager::scene_of(int mission) {
  engine::Ref<cutscene::Cutscene>* const scenes[] = {&Level1Scene, &Level2Scene, &Level3Scene, &Level4Scene,
                                                     &Level5Scene, &Level6Scene, &Level7Scene, &Level8Scene};
  return **scenes[mission - 1];
}

// A list shorter than the scene promised is reported like a missing
// reference instead of being read past its end.
engine::GameObject& CutScene_Manager::skip_button(int index) {
  if (index < 0 || index >= static_cast<int>(SkipButtons.size()))
    throw std::out_of_range("CutScene_Manager.SkipButtons has no element " + std::to_string(index) + " (it has " +
                            std::to_string(SkipButtons.size()) + ", needs " + std::to_string(kSkipButtons) + ")");
  return *SkipButtons[static_cast<size_t>(index)];
}

// ---- entries -------------------------------------------------------------------

void CutScene_Manager::Start_scene() {
  StartScene->play();
  start_routine("SkipStart");
}

void CutScene_Manager::Level1() {
  Instruction_Image->set_active(false);
  skip_button(0).set_active(false);
  skip_button(1).set_active(true);
  // A cutscene that is not skippable stays paused where it is.
  StartScene->pause();
  StartScene->skip();
  Level1Scene->play();
  StartCut = false;  // a pending SkipStart now does nothing
  start_routine("FirstScene");
}

void CutScene_Manager::play_mission(int mission) {
  scene_of(mission).play();
  start_routine("Scene_" + std::to_string(mission));
}

void CutScene_Manager::Level2() { play_mission(2); }
void CutScene_Manager::Level3() { play_mission(3); }
void CutScene_Manager::Level4() { play_mission(4); }
void CutScene_Manager::Level5() { play_mission(5); }
void CutScene_Manager::Level6() { play_mission(6); }
void CutScene_Manager::Level7() { play_mission(7); }
void CutScene_Manager::Level8() { play_mission(8); }

// ---- hand-over to the mission scene ----------------------------------------------

// Neither clears `cut` nor stops the mission's routine: a tap before the wait
// ends can lead to a second hand-over when the wait ends while this scene
// still exists.
void CutScene_Manager::play_level(int mission) {
  ads::AdManager::Instance->Interstitial_Video_First();
  skip_button(mission).set_active(false);
  loading_text->set_enabled(true);
  scene_of(mission).advance(kLoadingStep);
  // Nothing waits for the load; this scene ends when the mission scene is ready.
  world().scenes().load_async(kMissionScene);
}

void CutScene_Manager::PlayLevel1() { play_level(1); }
void CutScene_Manager::PlayLevel2() { play_level(2); }
void CutScene_Manager::PlayLevel3() { play_level(3); }
void CutScene_Manager::PlayLevel4() { play_level(4); }
void CutScene_Manager::PlayLevel5() { play_level(5); }
void CutScene_Manager::PlayLevel6() { play_level(6); }
void CutScene_Manager::PlayLevel7() { play_level(7); }
void CutScene_Manager::PlayLevel8() { play_level(8); }

// ---- routines ----------------------------------------------------------------------

// The switches are read when the wait ends, not when the routine starts.
engine::Routine CutScene_Manager::SkipStart() {
  co_await engine::wait_seconds(kIntroWait);
  if (StartCut) Level1();
}

engine::Routine CutScene_Manager::mission_wait(int mission) {
  co_await engine::wait_seconds(kMissionWait);
  if (cut) play_level(mission);
}

engine::Routine CutScene_Manager::FirstScene() { return mission_wait(1); }
engine::Routine CutScene_Manager::Scene_2() { return mission_wait(2); }
engine::Routine CutScene_Manager::Scene_3() { return mission_wait(3); }
engine::Routine CutScene_Manager::Scene_4() { return mission_wait(4); }
engine::Routine CutScene_Manager::Scene_5() { return mission_wait(5); }
engine::Routine CutScene_Manager::Scene_6() { return mission_wait(6); }
engine::Routine CutScene_Manager::Scene_7() { return mission_wait(7); }
engine::Routine CutScene_Manager::Scene_8() { return mission_wait(8); }

}  // namespace missions
