#pragma once
// Picks the mission camera for the device: the low-quality camera at the
// lowest quality level or on a GPU below shader level 50, the high-quality
// one otherwise. The quality level is a setting in the Graphics subsystem.
#include "platform/engine/engine.h"

namespace scene {

class QualitySetup : public engine::Component {
 public:
  engine::Ref<engine::Transform> highQualityCamera;
  engine::Ref<engine::Transform> lowQualityCamera;

  static void describe(engine::TypeBuilder<QualitySetup>& t);

  void on_enable() override;
};

}  // namespace scene
