#include "platform/cutscene/cutscene_types.h"

#include <algorithm>

#include "platform/cutscene/cutscene.h"
#include "platform/engine/world.h"

namespace cutscene {

namespace {

// A plain file name: nothing that could reach outside the folder.
bool plain_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

}  // namespace

void register_cutscene_types() { engine::TypeRegistry::global().add<Cutscene>("Cutscene"); }

void add_timeline_factory(engine::World& world, const std::filesystem::path& folder) {
  engine::World* w = &world;
  world.set_asset_factory(typeid(Timeline), [w, folder](std::string_view name) -> std::shared_ptr<engine::Asset> {
    if (!plain_name(name)) {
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
