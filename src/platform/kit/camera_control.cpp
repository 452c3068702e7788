/*
 * Each late update moves the camera to the walker's eye point and eases its field of view towards
 * the zoomed or normal value. It runs after the frame's on_update pass, so it sees movement made
 * there. Without a player object it leaves the camera as it is.
 */
#include "platform/kit/camera_control.h"

#include <cmath>

#include "platform/kit/player_body.h"
#include "platform/kit/player_walker.h"

namespace kit {

using namespace engine;

CameraControl* CameraControl::of_main_camera(World& world) {
  Camera* camera = Camera::main(world);
  return camera ? camera->get_component<CameraControl>() : nullptr;
}

void CameraControl::on_late_update() {
  GameObject* player = playerObj.get();
  if (!player) return;
  if (followPlayer)
    if (const PlayerWalker* walker = player->get_component<PlayerWalker>())
      transform().set_position(walker->eye_point());
  if (Camera* camera = get_component<Camera>()) {
    const PlayerBody* body = player->get_component<PlayerBody>();
    const float target = body && body->zoomed ? zoomFov : normalFov;
    // Frame-rate independent easing towards the target view.
    const float t = 1.0f - std::exp(-zoomSpeed * time().unscaled_delta_time);
    // With the default speed of 12 and a 1/60 s frame, t is about 0.18, so a zoom from 60 to 20
    // reaches about 52.7 after one frame.
    camera->field_of_view = mathf::lerp(camera->field_of_view, target, t);
    // The easing only approaches the target, so the last hundredth of a degree is snapped.
    if (std::fabs(camera->field_of_view - target) < 0.01f) camera->field_of_view = target;
  }
}

void CameraControl::describe(TypeBuilder<CameraControl>& t) {
  t.field("playerObj", &CameraControl::playerObj)
      .optional_field("weaponObj", &CameraControl::weaponObj)
      .field("normalFov", &CameraControl::normalFov)
      .field("zoomFov", &CameraControl::zoomFov)
      .field("zoomSpeed", &CameraControl::zoomSpeed)
      .field("followPlayer", &CameraControl::followPlayer);
}

}  // namespace kit
