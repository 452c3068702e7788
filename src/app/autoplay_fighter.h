#pragma once
// The autoplay's hands in a mission: each frame it looks at what the player
// could see (the soldiers and the drum it has a line of sight to, its own
// health and magazine) and sets the player's controls as a person would:
// the look axes to aim, the walk axes to close in or back off, the zoom,
// fire and reload buttons and the weapon keys. It moves nothing and damages
// nothing itself; the game's own rules decide what its shots do.
#include <vector>

#include "platform/engine/math.h"

namespace engine {
class Input;
class Transform;
class World;
}  // namespace engine

namespace kit {
class PlayerBody;
class WeaponBehavior;
class WeaponInventory;
}  // namespace kit

namespace app {

class AutoplayFighter {
 public:
  // `retry` counts the earlier attempts at this mission: each one more
  // makes the player wait a little longer before it moves and back off
  // sooner when hurt, so that a retry does not repeat a lost fight.
  AutoplayFighter(engine::World& world, int mission, int retry = 0);
  // The mission scene has a player to play.
  bool ready() const { return body_ && eyes_ && weapons_; }

  // Picks the strongest of the owned weapons (by the inventory's order,
  // which is the shop's): its key goes down for the next frame.
  void take_best_weapon(const std::vector<bool>& owned);
  // Sets the controls for the coming frame; after_frame reads what it did.
  void frame();
  void after_frame();
  // Lets go of every control.
  void let_go();

  int shots() const { return shots_; }
  int hits_taken() const { return hits_taken_; }

 private:
  struct Target {
    engine::Vector3 point{};
    float distance = 0;
    bool visible = false;
    bool found = false;
  };
  Target choose_target(engine::Vector3 eye);
  Target soldier_target(engine::Vector3 eye);
  bool drum_target(engine::Vector3 eye, Target& target);
  bool line_of_sight(engine::Vector3 eye, engine::Vector3 point, const engine::Transform* owner) const;
  bool clear_shot(engine::Vector3 eye, engine::Vector3 point, const engine::Transform* owner) const;
  bool crosshair_on(engine::Vector3 eye, const Target& target) const;
  void aim(engine::Vector3 eye, engine::Vector3 point);
  void walk(const Target& target);
  void trigger(bool pull);
  void zoom(bool want);
  void reload(bool want);
  void tap(const char* button, bool want);
  int weapon_shots() const;

  engine::World& world_;
  engine::Input& input_;
  int mission_;
  kit::PlayerBody* body_ = nullptr;
  engine::Transform* eyes_ = nullptr;
  kit::WeaponInventory* weapons_ = nullptr;
  const engine::Transform* target_owner_ = nullptr;
  bool target_is_drum_ = false;
  const char* weapon_key_ = nullptr;  // held for one frame
  const engine::Transform* shot_owner_ = nullptr;  // compared only: it may be gone
  int target_shots_ = 0;                          // shots since the target was taken

  int shots_ = 0;
  int last_weapon_shots_ = 0;
  int hits_taken_ = 0;
  float last_health_ = 0;
  float start_health_ = 0;
  // Walking round what blocks the way: where the player stood a second ago.
  engine::Vector3 last_place_{};
  double last_place_time_ = 0;
  double sidestep_until_ = 0;
  float sidestep_ = 1;
  engine::Vector3 sidestep_from_{};  // where the last side step began
  double retreat_until_ = 0;
  float retreat_health_ = 0;  // share of the starting health
  double hold_until_ = 0;     // game time before which the player stands still
};

}  // namespace app
