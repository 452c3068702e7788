// Scene data from any text: `load_scene_text` with the game's real component
// types, first as the whole of a scene (the way a scene builder loads it),
// then under a parent object while the game runs, then as a mission level
// file (`content::load_level_text`, prefab placements expanded) under a
// level slot. A load either succeeds or
// leaves the scene as it was and says why; a loaded scene then runs a few
// frames, so the values it set meet the components' life cycle.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "content/content.h"
#include "fuzz_support.h"
#include "platform/engine/scene_data.h"
#include "platform/engine/world.h"

namespace {

constexpr int kFuzzScene = 2;  // after the game's own menu (0) and missions (1)
constexpr const char* kSource = "fuzz.json";
constexpr int kFramesAfterLoad = 2;

size_t live_objects(engine::World& world) {
  size_t n = 0;
  for (const engine::GameObject* o : world.all_objects())
    if (!o->destroyed()) ++n;
  return n;
}

// Loads and checks the promises every load keeps: it never throws, and a
// failure names the source and the place.
bool load(engine::World& world, std::string_view text, engine::Transform* parent) {
  bool ok = false;
  std::string error;
  try {
    ok = engine::load_scene_text(world, text, kSource, &error, parent);
  } catch (const std::exception& e) {
    fuzz::require(false, std::string("load_scene_text threw: ") + e.what());
  }
  if (!ok) fuzz::require(error.starts_with(std::string(kSource) + ": "), "a failed load names its source: " + error);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::use_source_data_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::World world;  // settings in memory, no log echo
  content::install(world);

  // As a scene builder: the scene starts empty and stays empty on failure.
  bool ok = false;
  world.scenes().register_scene(kFuzzScene, "Fuzz",
                                [&](engine::World& w, engine::Scene&) { ok = load(w, text, nullptr); });
  world.scenes().load_now(kFuzzScene);
  if (!ok) {
    fuzz::require(live_objects(world) == 0, "a failed load leaves no object behind");
    return 0;
  }
  world.run_frames(kFramesAfterLoad);

  // While the game runs, under a parent: a failure leaves the parent alone.
  engine::GameObject& holder = world.create_object("FuzzHolder");
  const size_t before = live_objects(world);
  if (!load(world, text, &holder.transform())) {
    fuzz::require(live_objects(world) == before, "a failed load under a parent leaves no object behind");
    return 0;
  }
  world.run_frames(kFramesAfterLoad);

  // As a mission level under its slot: prefabs are expanded first, and a
  // failure of either step leaves the slot empty.
  engine::GameObject& slot = world.create_object("FuzzLevelSlot");
  const size_t before_level = live_objects(world);
  std::string error;
  bool level_ok = false;
  try {
    level_ok = content::load_level_text(world, text, kSource, slot.transform(), &error);
  } catch (const std::exception& e) {
    fuzz::require(false, std::string("load_level_text threw: ") + e.what());
  }
  if (!level_ok) {
    fuzz::require(error.starts_with(std::string(kSource) + ": "), "a failed level load names its source: " + error);
    fuzz::require(live_objects(world) == before_level, "a failed level load leaves no object behind");
    return 0;
  }
  world.run_frames(kFramesAfterLoad);
  return 0;
}
