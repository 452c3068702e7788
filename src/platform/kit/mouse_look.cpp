/*
 * Keeps yaw and pitch as running totals in degrees and rebuilds the local rotation from them each
 * frame. on_start settles the sensitivity and seeds the totals from the placed rotation, so the
 * first update does not snap the view; on_update adds input, and apply writes the result.
 */
#include "platform/kit/mouse_look.h"

#include <cmath>

#include "platform/kit/controls.h"
#include "platform/kit/kit_hooks.h"

namespace kit {

using namespace engine;

float MouseLook::sensitivity = MouseLook::kDefaultSensitivity;

namespace {
// Euler angles come back in [0, 360); pitch is easier signed.
float signed_degrees(float a) { return a > 180 ? a - 360 : a; }
}  // namespace

void MouseLook::on_start() {
  auto& hooks = world().service<KitHooks>();
  if (hooks.look_sensitivity)
    world().guard(this, "look_sensitivity", [&] { sensitivityAmt = hooks.look_sensitivity(*this); });
  sensitivity = sensitivityAmt;
  const Vector3 e = transform().local_euler_angles();
  rotationX = signed_degrees(e.y);
  // Pitch is stored with its sign turned, so looking up is positive: an Euler x of 350 becomes -10
  // and is kept as 10, which apply negates again.
  rotationY = -signed_degrees(e.x);
}

void MouseLook::on_update() {
  const float scale = sensitivityAmt * time().time_scale;
  if (axes != LookAxes::vertical) rotationX += input().get_axis(controls::kMouseX) * scale;
  if (axes != LookAxes::horizontal)
    rotationY = mathf::clamp(rotationY + input().get_axis(controls::kMouseY) * scale, minimumY, maximumY);
  // Keeps yaw small so float precision holds; 365 becomes 5, the same heading.
  rotationX = std::fmod(rotationX, 360.0f);
  apply();
}

void MouseLook::apply() {
  const Vector3 e = transform().local_euler_angles();
  const float pitch = axes == LookAxes::horizontal ? e.x : -rotationY;
  const float yaw = axes == LookAxes::vertical ? e.y : rotationX;
  transform().set_local_rotation(Quaternion::euler(pitch, yaw, 0));
}

void MouseLook::describe(TypeBuilder<MouseLook>& t) {
  t.static_field("sensitivity", &MouseLook::sensitivity)
      .field("axes", &MouseLook::axes)
      .field("sensitivityAmt", &MouseLook::sensitivityAmt)
      .field("minimumY", &MouseLook::minimumY)
      .field("maximumY", &MouseLook::maximumY)
      .field("rotationX", &MouseLook::rotationX)
      .field("rotationY", &MouseLook::rotationY);
}

}  // namespace kit
