#pragma once
// The player's walker: walks, sprints, crouches, lies prone and jumps on the
// capsule mover, and leans left and right. Soldiers read its capsule (and
// height), its lean object, lean collider and signed lean amount, the time
// the player last dropped a carried object and the sprint flag.
//
// The object's origin is at the player's feet (as the capsule mover has it).
#include "platform/engine/engine.h"
#include "platform/physics/colliders.h"

namespace kit {

class PlayerWalker : public engine::Component {
 public:
  float walkSpeed = 4;
  float sprintSpeed = 7;
  float crouchSpeed = 2;
  float proneSpeed = 1;
  float jumpSpeed = 5;
  float gravity = 20;
  float standingHeight = 2;
  float crouchingHeight = 1.2f;
  float proneHeight = 0.6f;
  // Sideways reach of a full lean, and how fast the lean follows the buttons
  // (full leans per second).
  float leanDistance = 0.5f;
  float leanSpeed = 4;

  // The player's capsule; the one on this object when the scene leaves it unset.
  engine::Ref<engine::CharacterMover> capsule;
  // Movement follows this transform's heading (the camera); this object's
  // own when unset.
  engine::Ref<engine::Transform> lookTransform;
  // Where a leaning player is targeted, and the collider that goes with it.
  engine::Ref<engine::GameObject> leanObj;
  engine::Ref<engine::Collider> leanCol;

  // Working state.
  float leanAmt = 0;      // -1 full left .. 1 full right; near 0 upright
  float dropTime = -10;   // game time the player last dropped a carried object
  bool sprintActive = false;
  bool crouched = false;
  bool prone = false;
  bool grounded = false;
  bool inputLocked = false;  // movement input is ignored (after death)
  float inputX = 0;
  float inputY = 0;

  // Height of the capsule in the current posture.
  float capsule_height() const;
  // The eye point above the feet in the current posture.
  float eye_height() const;
  engine::Vector3 eye_point() const;
  bool is_moving() const;
  // The player drops what it carries (the kit keeps only the time).
  void DropObject();

  static void describe(engine::TypeBuilder<PlayerWalker>& t);
  void on_start() override;
  void on_update() override;

 private:
  void update_posture();
  void update_lean(float dt);
  void move(float dt);
  void place_lean_object();
  float posture_speed() const;

  float verticalSpeed_ = 0;
  float appliedHeight_ = -1;
  float standingRadius_ = 0.5f;
};

}  // namespace kit
