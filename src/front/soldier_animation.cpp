/*
 * Picks a soldier's state from its animator's flags and turns a state and two clocks into joint
 * rotations. soldier_pose starts from the rest pose on each call, with walk and run sharing
 * stride, so nothing carries over between frames. cycle_seconds drives the repeating motion, while
 * state_seconds drives the recoil and the fall and so has to count from the start of the state.
 */
#include "front/soldier_animation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/animator.h"

namespace front {

namespace {

using engine::Quaternion;

constexpr float kWalkCyclesPerSecond = 0.9f;
constexpr float kRunCyclesPerSecond = 1.4f;

Quaternion pitch(float degrees) { return Quaternion::euler(degrees, 0, 0); }

// Reads a bool parameter without the animator's "never set" log line: a
// renderer asks every frame for parameters a soldier may never use.
bool flag(const engine::Animator& a, std::string_view name) {
  // This check also protects the next line, which uses the result of find without comparing it
  // with end.
  if (!a.has_parameter(name)) return false;
  return a.parameters().find(name)->second.flag;
}

size_t at(Bone b) { return static_cast<size_t>(b); }

void stride(SoldierPose& p, float cycle_seconds, float rate, float leg_swing, float arm_swing, float lean) {
  // s swings between -1 and 1, rate times a second: at the walking rate of 0.9 a full cycle takes
  // about 1.1 seconds.
  const float s = std::sin(cycle_seconds * rate * 2 * engine::mathf::kPi);
  // The legs swing in opposite directions, and each arm swings against the leg on its own side.
  p.rotation[at(Bone::leg_left)] = pitch(-leg_swing * s);
  p.rotation[at(Bone::leg_right)] = pitch(leg_swing * s);
  p.rotation[at(Bone::arm_left)] = pitch(-50 + arm_swing * s);
  p.rotation[at(Bone::arm_right)] = pitch(-35 - arm_swing * s);
  p.rotation[at(Bone::torso)] = pitch(lean);
  // The rifle held across the chest, muzzle down.
  p.rotation[at(Bone::weapon)] = Quaternion::euler(25, -35, 0);
  // The absolute value lifts the body twice a cycle, once for each step. The lift grows with the
  // rate, from 0.04 at a walk to about 0.062 at a run.
  p.offset.y = std::abs(s) * 0.04f * (rate / kWalkCyclesPerSecond);
}

}  // namespace

std::string_view state_name(SoldierState state) {
  switch (state) {
    case SoldierState::idle: return "idle";
    case SoldierState::walk: return "walk";
    case SoldierState::run: return "run";
    case SoldierState::aim: return "aim";
    case SoldierState::fire: return "fire";
    case SoldierState::die: return "die";
  }
  return "idle";
}

SoldierState soldier_state(const engine::Animator* a, bool dead, float seconds_since_shot) {
  if (dead) return SoldierState::die;
  if (!a) return SoldierState::idle;
  if (flag(*a, "Attacking"))
    return seconds_since_shot >= 0 && seconds_since_shot < kFirePoseSeconds ? SoldierState::fire : SoldierState::aim;
  if (flag(*a, "Run")) return SoldierState::run;
  if (flag(*a, "Walk")) return SoldierState::walk;
  if (flag(*a, "Idle")) return SoldierState::idle;
  if (flag(*a, "walk")) return SoldierState::walk;
  return SoldierState::idle;
}

SoldierPose soldier_pose(SoldierState state, float cycle_seconds, float state_seconds) {
  SoldierPose p;
  switch (state) {
    case SoldierState::idle: {
      // Breathing, the rifle low and ready.
      const float breath = std::sin(cycle_seconds * 1.6f) * 1.5f;
      p.rotation[at(Bone::torso)] = pitch(breath);
      p.rotation[at(Bone::arm_left)] = pitch(-45);
      p.rotation[at(Bone::arm_right)] = pitch(-30);
      p.rotation[at(Bone::weapon)] = Quaternion::euler(30, -30, 0);
      break;
    }
    case SoldierState::walk: stride(p, cycle_seconds, kWalkCyclesPerSecond, 28, 10, 3); break;
    case SoldierState::run: stride(p, cycle_seconds, kRunCyclesPerSecond, 45, 18, 12); break;
    case SoldierState::aim:
    case SoldierState::fire: {
      // Rifle shouldered, both arms forward; the shot kicks it up and back.
      const float kick = state == SoldierState::fire ? 1 - std::clamp(state_seconds / kFirePoseSeconds, 0.0f, 1.0f) : 0;
      // kick fades from 1 to 0 over kFirePoseSeconds: 0.06 seconds in it is 0.5, which puts this
      // arm at -83 degrees. In the aim state it is 0, so the end of the recoil meets the aim pose
      // without a jump.
      p.rotation[at(Bone::arm_right)] = pitch(-80 - 6 * kick);
      p.rotation[at(Bone::arm_left)] = Quaternion::euler(-85 - 6 * kick, 25, 0);
      p.rotation[at(Bone::weapon)] = pitch(-8 * kick);
      p.rotation[at(Bone::torso)] = pitch(-3 * kick);
      p.rotation[at(Bone::leg_left)] = pitch(-10);
      p.rotation[at(Bone::leg_right)] = pitch(8);
      break;
    }
    case SoldierState::die: {
      // Knees give, then the body falls back and lies on the ground.
      const float t = std::clamp(state_seconds / kDieSeconds, 0.0f, 1.0f);
      // Squaring makes the body start slowly while the limbs follow t directly. After 0.4 seconds
      // t is 0.5 and fall is 0.25, so the body leans 22 degrees when the legs are halfway through
      // their bend. The clamp on t then holds the lying pose.
      const float fall = t * t;
      p.rotation[at(Bone::root)] = pitch(-88 * fall);
      p.rotation[at(Bone::leg_left)] = pitch(-20 * t);
      p.rotation[at(Bone::leg_right)] = pitch(-10 * t);
      p.rotation[at(Bone::arm_left)] = pitch(-140 * t);
      p.rotation[at(Bone::arm_right)] = pitch(-120 * t);
      p.rotation[at(Bone::weapon)] = Quaternion::euler(60 * t, -40, 0);
      p.offset.y = 0.12f * fall;
      break;
    }
  }
  return p;
}

}  // namespace front
