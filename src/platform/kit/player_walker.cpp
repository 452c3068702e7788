/*
 * Turns each frame's buttons and axes into a posture, a lean and a movement step. The frame update
 * reads input first, then fits the capsule to the posture, leans and moves, and places the lean
 * object last so that it follows the position just reached. Posture is held in two flags, and
 * toggling one clears the other; speed, eye height and capsule size follow from them. Vertical
 * speed and the grounded flag carry over between frames, the latter as reported by the last
 * capsule move.
 */
#include "platform/kit/player_walker.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/controls.h"

namespace kit {

using namespace engine;

namespace {
constexpr float kEyeBelowTop = 0.2f;
constexpr float kMovingInput = 0.1f;
}  // namespace

float PlayerWalker::capsule_height() const {
  // The live capsule wins over the posture, so a height set on it elsewhere shows here.
  if (const CharacterMover* c = capsule.get()) return c->height;
  return prone ? proneHeight : crouched ? crouchingHeight : standingHeight;
}

float PlayerWalker::eye_height() const {
  const float h = prone ? proneHeight : crouched ? crouchingHeight : standingHeight;
  // Standing at 2 gives an eye at 1.8, prone at 0.6 gives 0.4. The floor of 0.1 keeps the eye
  // above the feet for very low heights.
  return std::max(0.1f, h - kEyeBelowTop);
}

Vector3 PlayerWalker::eye_point() const {
  const Transform& look = lookTransform ? *lookTransform : transform();
  Vector3 right = look.right();
  // Flattened so that a tilted view cannot raise or lower the eye during a lean. leanAmt is
  // signed: -1 shifts the point a full leanDistance to the left.
  right.y = 0;
  right = right.normalized();
  return transform().position() + Vector3::up() * eye_height() + right * (leanAmt * leanDistance);
}

bool PlayerWalker::is_moving() const { return std::fabs(inputX) > kMovingInput || std::fabs(inputY) > kMovingInput; }

void PlayerWalker::DropObject() { dropTime = static_cast<float>(time().time); }

void PlayerWalker::on_start() {
  if (!capsule) capsule.reset(get_component<CharacterMover>());
  // Read before the first posture is applied, because that may shrink the capsule's radius.
  if (const CharacterMover* c = capsule.get()) standingRadius_ = c->radius;
  update_posture();
  place_lean_object();
}

void PlayerWalker::on_update() {
  const float dt = time().delta_time;
  const Input& in = input();
  if (inputLocked) {
    // The axes are zeroed instead of skipping the frame, so gravity still acts and a lean still
    // returns to upright.
    inputX = inputY = 0;
    sprintActive = false;
  } else {
    inputX = std::clamp(in.get_axis(controls::kHorizontal), -1.0f, 1.0f);
    inputY = std::clamp(in.get_axis(controls::kVertical), -1.0f, 1.0f);
    if (in.get_button_down(controls::kCrouch)) {
      crouched = !crouched;
      prone = false;
    }
    if (in.get_button_down(controls::kProne)) {
      prone = !prone;
      crouched = false;
    }
    // Read after the toggles, so crouching or lying down ends a sprint in the same frame. Strafing
    // or backing up alone does not sprint.
    sprintActive = in.get_button(controls::kSprint) && inputY > kMovingInput && !crouched && !prone;
  }
  update_posture();
  if (dt > 0) {
    update_lean(dt);
    move(dt);
  }
  place_lean_object();
}

void PlayerWalker::update_posture() {
  const float h = prone ? proneHeight : crouched ? crouchingHeight : standingHeight;
  // The applied height starts at -1, so the first call with any positive height sizes the capsule;
  // later calls touch it only when the height changes.
  if (h == appliedHeight_) return;
  appliedHeight_ = h;
  if (CharacterMover* c = capsule.get()) {
    c->height = h;
    // A capsule is at least twice its radius tall, so low postures may need a smaller one: prone
    // at 0.6 allows 0.3. Starting from the remembered radius brings the full width back on
    // standing up.
    c->radius = std::min(standingRadius_, h * 0.5f);
    c->center = {c->center.x, h * 0.5f, c->center.z};  // the feet stay where they are
    c->changed();
  }
}

void PlayerWalker::update_lean(float dt) {
  // Both buttons together cancel to 0, and sprinting or locked input also leads back to upright.
  // At a leanSpeed of 4 a full lean takes a quarter of a second.
  float target = 0;
  if (!inputLocked && !sprintActive) {
    if (input().get_button(controls::kLeanLeft)) target -= 1;
    if (input().get_button(controls::kLeanRight)) target += 1;
  }
  leanAmt = mathf::move_towards(leanAmt, target, leanSpeed * dt);
}

float PlayerWalker::posture_speed() const {
  if (prone) return proneSpeed;
  if (crouched) return crouchSpeed;
  return sprintActive ? sprintSpeed : walkSpeed;
}

void PlayerWalker::move(float dt) {
  const Transform& look = lookTransform ? *lookTransform : transform();
  Vector3 forward = look.forward();
  // The heading is flattened and normalised so that looking up or down does not slow the walk.
  forward.y = 0;
  forward = forward.normalized();
  Vector3 right = look.right();
  right.y = 0;
  right = right.normalized();
  // Both axes at 1 would give a length of about 1.41; the clamp stops diagonals from being faster
  // while a half-pushed stick still walks slowly.
  Vector3 planar = Vector3::clamp_length(forward * inputY + right * inputX, 1.0f) * posture_speed();

  CharacterMover* mover = capsule.get();
  if (!mover || !mover->is_active_and_enabled()) {
    // No capsule to walk with: glide on the level, without collisions.
    transform().translate(planar * dt, Space::world);
    return;
  }
  if (grounded && verticalSpeed_ < 0) verticalSpeed_ = -1;  // keeps the capsule pressed to the ground
  // Comes after the line above so that the jump speed replaces the downward press.
  if (grounded && !inputLocked && !crouched && !prone && input().get_button_down(controls::kJump))
    verticalSpeed_ = jumpSpeed;
  verticalSpeed_ -= gravity * dt;
  const CharacterMover::Flags flags = mover->move((planar + Vector3::up() * verticalSpeed_) * dt);
  grounded = flags.below;
  // Ends the rise at a ceiling; otherwise the player would hang there until gravity had used up
  // the speed.
  if (flags.above && verticalSpeed_ > 0) verticalSpeed_ = 0;
}

void PlayerWalker::place_lean_object() {
  if (GameObject* lean = leanObj.get()) lean->transform().set_position(eye_point());
}

void PlayerWalker::describe(TypeBuilder<PlayerWalker>& t) {
  t.field("walkSpeed", &PlayerWalker::walkSpeed)
      .field("sprintSpeed", &PlayerWalker::sprintSpeed)
      .field("crouchSpeed", &PlayerWalker::crouchSpeed)
      .field("proneSpeed", &PlayerWalker::proneSpeed)
      .field("jumpSpeed", &PlayerWalker::jumpSpeed)
      .field("gravity", &PlayerWalker::gravity)
      .field("standingHeight", &PlayerWalker::standingHeight)
      .field("crouchingHeight", &PlayerWalker::crouchingHeight)
      .field("proneHeight", &PlayerWalker::proneHeight)
      .field("leanDistance", &PlayerWalker::leanDistance)
      .field("leanSpeed", &PlayerWalker::leanSpeed)
      .optional_field("capsule", &PlayerWalker::capsule)
      .optional_field("lookTransform", &PlayerWalker::lookTransform)
      .optional_field("leanObj", &PlayerWalker::leanObj)
      .optional_field("leanCol", &PlayerWalker::leanCol)
      .field("leanAmt", &PlayerWalker::leanAmt)
      .field("dropTime", &PlayerWalker::dropTime)
      .field("sprintActive", &PlayerWalker::sprintActive)
      .field("crouched", &PlayerWalker::crouched)
      .field("prone", &PlayerWalker::prone)
      .field("grounded", &PlayerWalker::grounded)
      .field("inputLocked", &PlayerWalker::inputLocked)
      .field("inputX", &PlayerWalker::inputX)
      .field("inputY", &PlayerWalker::inputY)
      .property("capsule_height", &PlayerWalker::capsule_height)
      .method("DropObject", &PlayerWalker::DropObject);
}

}  // namespace kit
