#pragma once
// Camera control on the main camera: it knows the player's body object and
// the player's weapon object, keeps the camera at the walker's eye point
// (leaning with it) and narrows the view while the player zooms.
#include "platform/engine/engine.h"
#include "platform/engine/rendering.h"

namespace kit {

class CameraControl : public engine::Component {
 public:
  engine::Ref<engine::GameObject> playerObj;
  engine::Ref<engine::GameObject> weaponObj;
  float normalFov = 60;
  float zoomFov = 20;
  float zoomSpeed = 12;  // how quickly the view follows the zoom, per second
  // The camera follows the walker's eye point; off leaves it where the scene puts it.
  bool followPlayer = true;

  // The camera-control of the main camera, or nullptr.
  static CameraControl* of_main_camera(engine::World& world);

  static void describe(engine::TypeBuilder<CameraControl>& t);
  void on_late_update() override;
};

}  // namespace kit
