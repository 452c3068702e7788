#pragma once
// The kit's arithmetic, kept apart from the components so it can be checked
// on its own: the health bar's steps, blast damage falloff and shot spread.
#include "platform/engine/math.h"
#include "platform/engine/random.h"

namespace kit {

// The fill amount of the health bar for these hit points: tenths of 100,
// rounded up to the next tenth (55 shows 0.6), 0.001 at 1 or less. Above 100
// the bar keeps `previous`.
float health_bar_fill(float hit_points, float previous);

// Damage of a blast at `distance` from its centre: full at the centre,
// falling off linearly to 0 at `radius`, and 0 beyond it.
float blast_damage(float full_damage, float radius, float distance);

// A direction inside a cone of `spread_degrees` around `forward` (unit
// length), drawn from the world's seeded random source.
engine::Vector3 spread_direction(engine::Vector3 forward, float spread_degrees, engine::Random& random);

}  // namespace kit
