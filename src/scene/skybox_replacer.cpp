/*
 * At start, puts the assigned cube map into a material and hands that material to the Graphics
 * subsystem as the sky. Without a cube map or a shader it returns before the sky is touched.
 */
#include "scene/skybox_replacer.h"

namespace scene {

namespace {
constexpr std::string_view kSkyShader = "Skybox/Cubemap";
}  // namespace

void SkyboxReplacer::describe(engine::TypeBuilder<SkyboxReplacer>& t) {
  t.field("skyCube", &SkyboxReplacer::skyCube);
}

engine::AssetRef<engine::Material> SkyboxReplacer::skyboxMaterial() {
  // Only success is cached: after a failed shader lookup the pointer stays empty, so the next call
  // searches and logs again.
  if (!_skyboxMaterial) {
    if (auto shader = world().service<engine::Graphics>().find_shader(kSkyShader))
      _skyboxMaterial = std::make_shared<engine::Material>("Skybox", shader);
    else
      log().error("Couldn't find " + std::string(kSkyShader) + " shader");
  }
  return _skyboxMaterial;
}

void SkyboxReplacer::on_start() {
  if (!skyCube) return;
  auto material = skyboxMaterial();
  if (!material) {
    // The mission still plays; it only keeps the sky it had.
    log().error("SkyboxReplacer on " + game_object().path() + ": no sky material for \"" + skyCube->name() +
                "\", the scene keeps its sky");
    return;
  }
  material->set_texture("_Tex", skyCube);
  world().service<engine::Graphics>().set_skybox(material);
}

}  // namespace scene
