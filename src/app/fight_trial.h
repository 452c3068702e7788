#pragma once
// A scripted player for tuning the soldiers: it walks towards the nearest
// living soldier, looks at its chest and fires (pulling the trigger on
// alternate frames, reloading an empty clip) once it is within
// `fire_range`, until it dies or the time is up. What it took is
// what the soldiers made of it.
#include <iosfwd>

namespace engine {
class World;
}

namespace app {

struct FightResult {
  bool fought = false;  // the scene had a player and at least one soldier
  bool hit = false;     // took damage at least once
  bool killed = false;  // died (health 1 or below)
  float damage = 0;     // health lost in all
  int soldiers_killed = 0;
  double seconds = 0;   // game time the fight lasted
};

struct FightOptions {
  double seconds = 60;     // of game time at most
  float fire_range = 45;   // metres
  float stop_range = 12;   // it stops walking this close to its target
};

// Drives the player of the world's current scene (its PlayerBody, walker and
// main camera) against the shown soldiers.
FightResult run_fight(engine::World& world, const FightOptions& options = {});

// `--bench fights [--count TRIALS]`: every mission of the mission scene,
// TRIALS seeds each (5 by default); one line per mission:
//   mission=M trials=T hit=H killed=K damage=D soldiers_killed=S
int run_fight_bench(int trials, std::ostream& out, std::ostream& err);

}  // namespace app
