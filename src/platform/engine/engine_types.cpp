/*
 * Ties component classes and asset types to the names that scene data uses. Components go into the
 * single global registry, while asset factories are stored in the World passed in, so that second
 * call has to be made for each world that should create assets by name.
 */
#include "platform/engine/engine_types.h"

#include "platform/engine/animator.h"
#include "platform/engine/audio.h"
#include "platform/engine/rendering.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"

namespace engine {

void register_engine_types() {
  auto& r = TypeRegistry::global();
  r.add<AudioSource>("AudioSource");
  r.add<Animator>("Animator");
  r.add<Text>("Text");
  r.add<Image>("Image");
  r.add<Selectable>("Selectable");
  r.add<Button>("Button");
  r.add<Slider>("Slider");
  r.add<Scrollbar>("Scrollbar");
  r.add<Toggle>("Toggle");
  r.add<Canvas>("Canvas");
  r.add<UiRect>("UiRect");
  r.add<ScrollRect>("ScrollRect");
  r.add<Light>("Light");
  r.add<Renderer>("Renderer");
  r.add<MeshRenderer>("MeshRenderer");
  r.add<ParticleRenderer>("ParticleRenderer");
  r.add<Camera>("Camera");
}

void add_engine_asset_factories(World& world) {
  world.set_asset_factory(typeid(AudioClip),
                          [](std::string_view name) { return std::make_shared<AudioClip>(std::string(name)); });
  world.set_asset_factory(typeid(Sprite), [](std::string_view name) { return std::make_shared<Sprite>(std::string(name)); });
  world.set_asset_factory(typeid(Texture),
                          [](std::string_view name) { return std::make_shared<Texture>(std::string(name)); });
  // The lambda keeps a plain pointer, not ownership, so this factory must not run after the world
  // is gone. Graphics is looked up when a shader is asked for, not here.
  World* w = &world;
  world.set_asset_factory(typeid(Shader), [w](std::string_view name) -> std::shared_ptr<Asset> {
    return w->service<Graphics>().find_shader(name);
  });
}

}  // namespace engine
