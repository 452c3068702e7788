#pragma once
// How a soldier moves: the state its animator's parameters select, and the
// joint rotations of that state at a moment. Pure functions of their inputs,
// so they are checked without a window.
//
// States, first match wins: dead (the character damage says so, or the model
// is a dead body) > "Attacking" (aim; fire for a moment after each shot) >
// "Run" > "Walk" > "Idle" > "walk" (the patrol loop keeps that one set) >
// standing.
#include <array>
#include <string_view>

#include "front/models.h"
#include "platform/engine/math.h"

namespace engine {
class Animator;
}

namespace front {

enum class SoldierState { idle, walk, run, aim, fire, die };
std::string_view state_name(SoldierState state);

// Seconds a shot shows as the fire pose (recoil and muzzle flash).
inline constexpr float kFirePoseSeconds = 0.12f;
// Seconds of the fall from standing to lying.
inline constexpr float kDieSeconds = 0.8f;

// `seconds_since_shot` is the time since the soldier's weapon last fired
// (negative or large when it has not fired lately).
SoldierState soldier_state(const engine::Animator* animator, bool dead, float seconds_since_shot);

struct SoldierPose {
  std::array<engine::Quaternion, kBones> rotation{};  // about each bone's pivot, in its parent's frame
  engine::Vector3 offset{};                           // of the whole body
  SoldierPose() { rotation.fill(engine::Quaternion::identity()); }
};

// The pose `state_seconds` into a state; `cycle_seconds` runs on for the
// walk and run cycles (scaled by the animator's speed by the caller).
SoldierPose soldier_pose(SoldierState state, float cycle_seconds, float state_seconds);

}  // namespace front
