#include "app/autoplay_fighter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "enemies/enemy_ai.h"
#include "platform/engine/engine.h"
#include "platform/kit/controls.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon_behavior.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/physics/physics_world.h"
#include "profile/profile_keys.h"

namespace app {

using namespace engine;

namespace {

constexpr float kDegrees = 57.2957795f;
// Where a soldier is aimed at, in metres above its feet: chest first, then
// head and hips for one half hidden behind low cover.
constexpr float kAimHeights[] = {1.3f, 1.6f, 0.9f};
// How far round an aim point must be in sight too (metres).
constexpr float kShotMargin = 0.12f;
// Farther than this the scope goes on (it also takes the spread away).
constexpr float kZoomFrom = 6;
// Hurt below this share of its health, the player backs away from a near
// soldier for a while.
constexpr float kRetreatHealth = 0.45f;
constexpr float kRetreatRange = 18;
constexpr double kRetreatSeconds = 1.5;
// On each retry of a mission: more caution, and a later start.
constexpr float kRetryCaution = 0.1f;
constexpr double kRetryWait = 0.75;
// Walking: a player that moved less than this in a second is blocked and
// steps sideways for a while.
constexpr float kStuckMetres = 0.6f;
constexpr double kSidestepSeconds = 1.2;
// Shots at one target before the player steps aside for another line.
constexpr int kShotsBeforeMoving = 12;
// Mission 1's drum is shot from beyond its blast.
constexpr float kDrumSafeRange = 12;

float yaw_of(Vector3 v) { return std::atan2(v.x, v.z) * kDegrees; }
float pitch_of(Vector3 v) { return std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)) * kDegrees; }
float wrap(float degrees) {
  while (degrees > 180) degrees -= 360;
  while (degrees < -180) degrees += 360;
  return degrees;
}

bool is_under(const Transform* t, const Transform* owner) {
  for (; t; t = t->parent())
    if (t == owner) return true;
  return false;
}

}  // namespace

AutoplayFighter::AutoplayFighter(World& world, int mission, int retry)
    : world_(world), input_(world.input()), mission_(mission) {
  retreat_health_ = std::min(kRetreatHealth + kRetryCaution * float(retry), 0.9f);
  hold_until_ = world.time().time + kRetryWait * retry;
  body_ = world.find_component<kit::PlayerBody>();
  if (kit::MouseLook* look = world.find_component<kit::MouseLook>()) eyes_ = &look->transform();
  weapons_ = world.find_component<kit::WeaponInventory>();
  if (body_) last_health_ = start_health_ = body_->hitPoints;
  last_weapon_shots_ = ready() ? weapon_shots() : 0;
}

void AutoplayFighter::take_best_weapon(const std::vector<bool>& owned) {
  const int count = std::min<int>(int(owned.size()), weapons_->weapon_count());
  for (int i = count - 1; i >= 0; --i) {
    if (!owned[std::size_t(i)]) continue;
    if (i != weapons_->currentWeapon && i < int(kit::controls::kWeaponSlots.size())) {
      weapon_key_ = kit::controls::kWeaponSlots[std::size_t(i)];
      input_.press(weapon_key_);
    }
    return;
  }
}

int AutoplayFighter::weapon_shots() const {
  int n = 0;
  for (int i = 0; i < weapons_->weapon_count(); ++i)
    if (const kit::WeaponBehavior* w = weapons_->weapon_behavior(i)) n += w->shotsFired;
  return n;
}

bool AutoplayFighter::line_of_sight(Vector3 eye, Vector3 point, const Transform* owner) const {
  const Vector3 to = point - eye;
  const float d = to.length();
  if (d < 0.01f) return true;
  RaycastHit hit;
  if (!Physics::raycast(world_, eye, to / d, hit, d + 0.5f)) return false;
  return is_under(hit.transform, owner);
}

// A point is worth shooting at when the points round it are in sight too:
// a line that grazes an edge is one a shot can miss.
bool AutoplayFighter::clear_shot(Vector3 eye, Vector3 point, const Transform* owner) const {
  if (!line_of_sight(eye, point, owner)) return false;
  Vector3 side = Vector3::cross(Vector3::up(), point - eye);
  side = side.sqr_length() > 0 ? side.normalized() * kShotMargin : Vector3::right() * kShotMargin;
  const Vector3 up = Vector3::up() * kShotMargin;
  for (const Vector3 offset : {up, up * -1, side, side * -1})
    if (!line_of_sight(eye, point + offset, owner)) return false;
  return true;
}

bool AutoplayFighter::crosshair_on(Vector3 eye, const Target& target) const {
  RaycastHit hit;
  if (!Physics::raycast(world_, eye, eyes_->forward(), hit, target.distance + 1)) return false;
  return is_under(hit.transform, target_owner_);
}

AutoplayFighter::Target AutoplayFighter::soldier_target(Vector3 eye) {
  Target seen, nearest;
  const Transform* seen_owner = nullptr;
  const Transform* nearest_owner = nullptr;
  for (enemies::EnemyAI* s : world_.find_components<enemies::EnemyAI>()) {
    if (!s->game_object().active_in_hierarchy()) continue;
    const Transform& t = s->transform();
    const Vector3 feet = t.position();
    const float d = Vector3::distance(eye, feet);
    if (!nearest.found || d < nearest.distance) {
      nearest = {feet + Vector3::up() * kAimHeights[0], d, false, true};
      nearest_owner = &t;
    }
    if (seen.found && d >= seen.distance) continue;
    for (float h : kAimHeights) {
      const Vector3 p = feet + Vector3::up() * h;
      if (clear_shot(eye, p, &t)) {
        seen = {p, d, true, true};
        seen_owner = &t;
        break;
      }
    }
  }
  target_owner_ = seen.found ? seen_owner : nearest_owner;
  return seen.found ? seen : nearest;
}

bool AutoplayFighter::drum_target(Vector3 eye, Target& target) {
  const std::string level = "Levels/Mission" + std::to_string(mission_);
  GameObject* drum = world_.find_object(level + "/Drum");
  GameObject* fire = world_.find_object(level + "/Drum/Fire");
  if (!drum || !drum->active_in_hierarchy() || (fire && fire->active_in_hierarchy())) return false;
  const Vector3 p = drum->transform().position();
  target = {p, Vector3::distance(eye, p), line_of_sight(eye, p, &drum->transform()), true};
  target_owner_ = &drum->transform();
  return true;
}

AutoplayFighter::Target AutoplayFighter::choose_target(Vector3 eye) {
  target_is_drum_ = false;
  Target soldier = soldier_target(eye);
  const Transform* soldier_owner = target_owner_;
  // Mission 1 is won only with its drum blown up: the drum goes first
  // unless a soldier is already close.
  if (mission_ == 1) {
    Target drum;
    if (drum_target(eye, drum)) {
      const bool threat = soldier.visible && soldier.distance < kRetreatRange;
      if (!threat && (drum.visible || !soldier.visible)) {
        target_is_drum_ = true;
        return drum;
      }
    }
    target_owner_ = soldier_owner;
  }
  return soldier;
}

void AutoplayFighter::aim(Vector3 eye, Vector3 point) {
  const Vector3 want = point - eye;
  const Vector3 have = eyes_->forward();
  // The look turns by axis x the profile's sensitivity each frame.
  const float gain = std::max(0.01f, profile::read(world_.prefs(), profile::Sensitivity));
  input_.set_axis(kit::controls::kMouseX, wrap(yaw_of(want) - yaw_of(have)) / gain);
  input_.set_axis(kit::controls::kMouseY, (pitch_of(want) - pitch_of(have)) / gain);
}

void AutoplayFighter::walk(const Target& target) {
  const double now = world_.time().time;
  const bool hurt = body_->hitPoints < start_health_ * retreat_health_;
  if (target.visible && !target_is_drum_ && hurt && target.distance < kRetreatRange)
    retreat_until_ = now + kRetreatSeconds;
  float forward = 0;
  if (now < retreat_until_) forward = -1;
  else if (!target.found) forward = 0;
  else if (!target.visible) forward = 1;
  else if (target_is_drum_ && target.distance < kDrumSafeRange) forward = -1;  // too near its blast
  const bool sidestepping = now < sidestep_until_;
  if ((forward != 0 || sidestepping) && now - last_place_time_ >= 1) {
    const Vector3 here = body_->transform().position();
    if (Vector3::distance(here, last_place_) < kStuckMetres && !sidestepping) {
      // The way ahead is blocked: step straight sideways, the same way as
      // last time unless that step did not get anywhere either.
      if (Vector3::distance(here, sidestep_from_) < kStuckMetres) sidestep_ = -sidestep_;
      sidestep_from_ = here;
      sidestep_until_ = now + kSidestepSeconds;
    }
    last_place_ = here;
    last_place_time_ = now;
  }
  // Pressing on into what blocks the way would hold the side step back.
  if (forward > 0 && now < sidestep_until_) forward = 0;
  input_.set_axis(kit::controls::kVertical, forward);
  input_.set_axis(kit::controls::kHorizontal, now < sidestep_until_ ? sidestep_ : 0);
}

// Pressed on one frame and let go on the next, so a button that acts on
// its press (a semi-automatic trigger, the scope) acts again.
void AutoplayFighter::tap(const char* button, bool want) {
  if (want && !input_.get_button(button)) input_.press(button);
  else if (input_.get_button(button)) input_.release(button);
}

void AutoplayFighter::trigger(bool pull) { tap(kit::controls::kFire, pull); }

void AutoplayFighter::zoom(bool want) {
  // A short press toggles the scope.
  tap(kit::controls::kZoom, want != body_->zoomed);
}

void AutoplayFighter::reload(bool want) { tap(kit::controls::kReload, want); }

void AutoplayFighter::frame() {
  // The weapon key has been seen down by a frame.
  if (weapon_key_) input_.release(std::exchange(weapon_key_, nullptr));
  if (body_->hitPoints <= 1) {
    let_go();
    return;
  }
  if (world_.time().time < hold_until_) return;
  const Vector3 eye = eyes_->position();
  const Target target = choose_target(eye);
  if (target.found) {
    aim(eye, target.point);
  } else {
    input_.set_axis(kit::controls::kMouseX, 0);
    input_.set_axis(kit::controls::kMouseY, 0);
  }
  walk(target);

  const kit::WeaponBehavior* gun = weapons_->CurrentWeaponBehavior();
  const bool loaded = gun && gun->bulletsLeft > 0 && !gun->reloading && !weapons_->switching;
  // Shots that do not bring the target down go somewhere else: a step
  // aside gives another line.
  if (target_owner_ != shot_owner_) shot_owner_ = target_owner_, target_shots_ = 0;
  if (target_shots_ >= kShotsBeforeMoving) {
    target_shots_ = 0;
    sidestep_until_ = world_.time().time + kSidestepSeconds;
    sidestep_ = -sidestep_;
  }
  trigger(target.visible && loaded && crosshair_on(eye, target));
  zoom(target.visible && loaded && target.distance > kZoomFrom);
  const bool empty = gun && gun->bulletsLeft == 0 && gun->ammo > 0;
  const bool top_up = gun && !target.visible && gun->bulletsLeft < gun->bulletsPerClip / 2 && gun->ammo > 0;
  reload(gun && !gun->reloading && (empty || top_up));
}

void AutoplayFighter::after_frame() {
  if (body_->hitPoints < last_health_) ++hits_taken_;
  last_health_ = body_->hitPoints;
  const int n = weapon_shots();
  shots_ += std::max(0, n - last_weapon_shots_);
  target_shots_ += std::max(0, n - last_weapon_shots_);
  last_weapon_shots_ = n;
}

void AutoplayFighter::let_go() {
  for (const char* b : {kit::controls::kFire, kit::controls::kZoom, kit::controls::kReload})
    if (input_.get_button(b)) input_.release(b);
  for (const char* a :
       {kit::controls::kMouseX, kit::controls::kMouseY, kit::controls::kVertical, kit::controls::kHorizontal})
    if (input_.get_axis(a) != 0) input_.set_axis(a, 0);
}

}  // namespace app
