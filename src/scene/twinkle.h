#pragma once
// Torch flicker for night missions. The torch's light follows its flame: each
// frame it moves 30% of the way to the centre of the flame's particles and
// grows brighter with the flame's size, and the torch head's glowing
// material shines with it.
//
// The flame is the renderer on the child named "fx_fire"; the glowing part is
// a material whose name begins with "mat_torch_01". A torch without a flame
// is left exactly as it is, glow included: there is no flame to follow.
#include "platform/engine/engine.h"
#include "platform/engine/rendering.h"

namespace scene {

class twinkle : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<twinkle>& t);

  void on_start() override;
  void on_update() override;

  engine::Light* torch_light() const { return torchLight.get(); }
  engine::Renderer* flame() const { return fire.get(); }
  const engine::AssetRef<engine::Material>& glow_material() const { return fireSource; }

 private:
  float baseIntensity = 0;
  engine::Ref<engine::Light> torchLight;
  engine::Ref<engine::Renderer> fire;
  engine::AssetRef<engine::Material> fireSource;
};

}  // namespace scene
