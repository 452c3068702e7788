#pragma once
// Gives a mission its own sky: a cube map shown through a "Skybox/Cubemap"
// material that the component makes on first use.
#include "platform/engine/engine.h"
#include "platform/engine/rendering.h"

namespace scene {

class SkyboxReplacer : public engine::Component {
 public:
  // The sky to show; without one the scene keeps the sky it has.
  engine::AssetRef<engine::Texture> skyCube;

  static void describe(engine::TypeBuilder<SkyboxReplacer>& t);

  void on_start() override;

  // The sky material, made on first use; empty when the cube-map shader is
  // missing (that is logged).
  engine::AssetRef<engine::Material> skyboxMaterial();

 private:
  engine::AssetRef<engine::Material> _skyboxMaterial;
};

}  // namespace scene
