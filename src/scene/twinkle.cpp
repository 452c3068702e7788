/*
 * Finds the torch's flame, light and glowing material once at start, then drives light and glow
 * from the flame's bounds each frame.
 */
#include "scene/twinkle.h"

namespace scene {

namespace {
constexpr std::string_view kFlameObject = "fx_fire";
constexpr std::string_view kGlowMaterialPrefix = "mat_torch_01";
}  // namespace

void twinkle::describe(engine::TypeBuilder<twinkle>&) {}

void twinkle::on_start() {
  // Hierarchy order; the flame ends the search, so a glow material on a
  // renderer after it is not looked at.
  for (engine::Renderer* renderer : game_object().get_components_in_children<engine::Renderer>()) {
    if (renderer->name() == kFlameObject) {
      fire.reset(renderer);
      break;
    }
    // No break here: when several materials match before the flame, the last one wins.
    for (const auto& material : renderer->materials())
      if (material && material->name().starts_with(kGlowMaterialPrefix)) fireSource = material;
  }
  torchLight.reset(get_component_in_children<engine::Light>());
  if (torchLight && fire) baseIntensity = torchLight->intensity;
}

void twinkle::on_update() {
  if (!fire) return;
  const engine::Bounds flame = fire->bounds();
  const float flame_size = flame.size.length();
  if (torchLight) {
    engine::Transform& light = torchLight->transform();
    // A light at height 0 under a flame centre at 10 moves to 3, then to 5.1.
    light.set_position(light.position() * 0.7f + flame.center * 0.3f);
    // Built on the stored starting value, so brightness does not add up over frames.
    torchLight->intensity = baseIntensity + flame_size;
  }
  if (fireSource) {
    // Size 0 gives 2.3 and size 3 gives 3.3.
    const float glow = flame_size / 3 + 2.3f;
    fireSource->set_color("_EmissionColor", engine::Color{glow, glow, glow, glow});
  }
}

}  // namespace scene
