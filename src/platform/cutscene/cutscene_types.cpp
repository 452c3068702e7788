/*
 * Connects cutscenes to the engine: one function registers the component type, the other gives a
 * world a factory that turns a timeline name into a loaded asset, or logs the reason and returns
 * null.
 */
#include "platform/cutscene/cutscene_types.h"

#include "platform/cutscene/cutscene.h"
#include "platform/engine/world.h"
#include "platform/files/outside_file.h"

namespace cutscene {

void register_cutscene_types() { engine::TypeRegistry::global().add<Cutscene>("Cutscene"); }

void add_timeline_factory(engine::World& world, const std::filesystem::path& folder) {
  engine::World* w = &world;
  // The lambda runs long after this call, so it copies the folder; the world is held by pointer
  // and must outlive the factory.
  world.set_asset_factory(typeid(Timeline), [w, folder](std::string_view name) -> std::shared_ptr<engine::Asset> {
    // Checked before the path is built, so a name such as "../intro" never becomes part of one.
    if (!platform::is_plain_file_name(name)) {
      w->log().error("Timeline not loaded: \"" + std::string(name) +
                     "\" is not a timeline name (letters, digits, '_' and '-' only)");
      return nullptr;
    }
    std::string error;
    auto timeline = load_timeline_file(folder / (std::string(name) + ".json"), error);
    if (!timeline) {
      w->log().error("Timeline not loaded: " + error);
      return nullptr;
    }
    auto asset = std::make_shared<Timeline>(std::move(*timeline));
    asset->set_name(std::string(name));
    return asset;
  });
}

}  // namespace cutscene
