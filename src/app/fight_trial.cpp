/*
 * Lets a scripted player fight the soldiers and measures the outcome. run_fight repeats one cycle:
 * choose a target, aim, set the inputs, step the world, read the health. It expects a scene that
 * is loaded and already has its soldiers, so run_fight_bench loads the mission and runs settling
 * frames first. The bench builds a new world for every trial and adds up the results per mission.
 */
#include "app/fight_trial.h"

#include <cmath>
#include <ostream>

#include "content/content.h"
#include "enemies/enemy_ai.h"
#include "platform/engine/engine.h"
#include "platform/kit/controls.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/player_body.h"
#include "platform/kit/player_walker.h"
#include "platform/kit/weapon_behavior.h"
#include "platform/kit/weapon_inventory.h"
#include "profile/profile_keys.h"

namespace app {

using namespace engine;

namespace {

constexpr float kChestHeight = 1.3f;  // metres above a soldier's feet

// The nearest shown soldier, or null.
enemies::EnemyAI* nearest_soldier(World& w, Vector3 from) {
  enemies::EnemyAI* best = nullptr;
  float best_d = 0;
  for (enemies::EnemyAI* s : w.find_components<enemies::EnemyAI>()) {
    if (!s->is_active_and_enabled()) continue;
    const float d = Vector3::distance(s->transform().position(), from);
    // The null test lets the first soldier in at any distance, so best_d needs no large starting
    // value; on a tie the earlier one stays.
    if (!best || d < best_d) best = s, best_d = d;
  }
  return best;
}

// Turns the mouse look towards a point: yaw about up, pitch up positive.
void look_at(kit::MouseLook& look, Vector3 from, Vector3 to) {
  const Vector3 v = to - from;
  const float flat = std::sqrt(v.x * v.x + v.z * v.z);
  // Zero yaw looks along +z and 90 along +x; the factor turns radians into degrees. A point 10 to
  // the side on +x and 10 up gives yaw 90 and pitch 45.
  look.rotationX = std::atan2(v.x, v.z) * 57.2957795f;
  look.rotationY = std::atan2(v.y, flat) * 57.2957795f;
}

}  // namespace

FightResult run_fight(World& w, const FightOptions& o) {
  FightResult r;
  kit::PlayerBody* body = w.find_component<kit::PlayerBody>();
  kit::MouseLook* look = w.find_component<kit::MouseLook>();
  if (!body || !look) return r;
  kit::PlayerWalker* walker = body->game_object().get_component<kit::PlayerWalker>();
  kit::WeaponInventory* weapons = w.find_component<kit::WeaponInventory>();
  const int soldiers_at_start = int(w.find_components<enemies::EnemyAI>().size());
  r.fought = soldiers_at_start > 0;
  const float start_health = body->hitPoints;
  float lowest = start_health;
  const double start = w.time().time;
  Input& in = w.input();
  while (w.time().time - start < o.seconds && !w.quit_requested()) {
    const Vector3 eye = walker ? walker->eye_point() : body->transform().position();
    enemies::EnemyAI* target = nearest_soldier(w, eye);
    // Hidden soldiers do not keep the fight going.
    if (!target) break;
    const Vector3 aim = target->transform().position() + Vector3::up() * kChestHeight;
    look_at(*look, eye, aim);
    const float d = Vector3::distance(eye, aim);
    in.set_axis(kit::controls::kVertical, d > o.stop_range ? 1.0f : 0.0f);
    // The trigger is pulled and let go on alternate frames, so that
    // semi-automatic weapons fire too; an empty clip is reloaded.
    kit::WeaponBehavior* gun = weapons ? weapons->CurrentWeaponBehavior() : nullptr;
    // Reads the button as the last frame left it: pressed then means released now, which gives the
    // alternation without a counter.
    const bool pull = d < o.fire_range && !in.get_button(kit::controls::kFire);
    if (pull) in.press(kit::controls::kFire);
    else in.release(kit::controls::kFire);
    if (gun && gun->bulletsLeft == 0 && !gun->reloading && !in.get_button(kit::controls::kReload))
      in.press(kit::controls::kReload);
    else
      in.release(kit::controls::kReload);
    w.step();
    lowest = std::min(lowest, body->hitPoints);
    if (body->hitPoints <= 1) {
      r.killed = true;
      break;
    }
  }
  // Every way out of the loop comes through here, so no button or axis stays held in the caller's
  // world.
  in.release(kit::controls::kFire);
  in.release(kit::controls::kReload);
  in.set_axis(kit::controls::kVertical, 0);
  // Measured to the lowest point, so healing does not hide it: from 100 down to 40 and back to 70
  // is 60.
  r.damage = start_health - lowest;
  r.hit = r.damage > 0;
  r.soldiers_killed = soldiers_at_start - int(w.find_components<enemies::EnemyAI>().size());
  r.seconds = w.time().time - start;
  return r;
}

int run_fight_bench(int trials, std::ostream& out, std::ostream& err) {
  constexpr int kMissions = 8;
  constexpr int kMissionScene = 1;
  constexpr int kSettleFrames = 120;  // the mission's start-up and the soldiers' spawn
  for (int mission = 1; mission <= kMissions; ++mission) {
    int hit = 0, killed = 0, soldiers = 0;
    float damage = 0;
    for (int trial = 0; trial < trials; ++trial) {
      WorldOptions options;
      // Trial index 4 of mission 3 gets seed 3004, the same in every run, so two benches can be
      // compared trial by trial.
      options.seed = std::uint64_t(1000 * mission + trial);
      World world(options);
      content::install(world);
      if (!world.scenes().has_scene(kMissionScene)) {
        err << "longshot: --bench fights: the game has no mission scene\n";
        return 2;
      }
      // Every mission loads the same scene; this setting tells them apart, so it must be written
      // before the load.
      profile::write(world.prefs(), profile::LevelLoad, mission);
      world.scenes().load_now(kMissionScene);
      world.run_frames(kSettleFrames);
      const FightResult r = run_fight(world);
      if (!r.fought) {
        err << "longshot: --bench fights: mission " << mission << " has no player or no soldiers\n";
        return 2;
      }
      hit += r.hit;
      killed += r.killed;
      damage += r.damage;
      soldiers += r.soldiers_killed;
    }
    out << "mission=" << mission << " trials=" << trials << " hit=" << hit << " killed=" << killed
        << " damage=" << damage / float(std::max(trials, 1)) << " soldiers_killed=" << soldiers << "\n"
        << std::flush;
  }
  return 0;
}

}  // namespace app
