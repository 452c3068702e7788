#include "missions/mission_start.h"

#include "missions/cutscene_manager.h"
#include "missions/loading_bar.h"
#include "progression/director_hook.h"

namespace missions {

void register_mission_start_types() {
  auto& r = engine::TypeRegistry::global();
  r.add<CutScene_Manager>("CutScene_Manager");
  r.add<LoadingBar>("LoadingBar");
}

void install_mission_start(engine::World& world) {
  world.service<progression::DirectorHook>().enter = [](int mission) {
    using Entry = void (CutScene_Manager::*)();
    static constexpr Entry kEntries[] = {&CutScene_Manager::Start_scene, &CutScene_Manager::Level2,
                                         &CutScene_Manager::Level3,      &CutScene_Manager::Level4,
                                         &CutScene_Manager::Level5,      &CutScene_Manager::Level6,
                                         &CutScene_Manager::Level7,      &CutScene_Manager::Level8};
    if (mission >= 1 && mission <= 8) (CutScene_Manager::Instance().*kEntries[mission - 1])();
  };
}

}  // namespace missions
