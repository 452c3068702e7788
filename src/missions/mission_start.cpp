/*
 * Registers the director's component types and turns a mission number into a call on the director
 * instance. The instance is looked up when the hook runs, not when it is installed.
 */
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
    // Numbers outside 1 to 8 stop here, before the director's instance is asked for.
    if (mission < 1 || mission > 8) return;
    CutScene_Manager& director = CutScene_Manager::Instance();
    switch (mission) {
      case 1: director.Start_scene(); break;
      case 2: director.Level2(); break;
      case 3: director.Level3(); break;
      case 4: director.Level4(); break;
      case 5: director.Level5(); break;
      case 6: director.Level6(); break;
      case 7: director.Level7(); break;
      case 8: director.Level8(); break;
    }
  };
}

}  // namespace missions
