#include "platform/kit/kit_rules.h"

#include <cmath>

namespace kit {

float health_bar_fill(float h, float previous) {
  // Each step that holds overrides the one before, so the lowest wins.
  float fill = previous;
  if (h <= 100) fill = 1.0f;
  for (int tenth = 9; tenth >= 1; --tenth)
    if (h <= tenth * 10.0f) fill = tenth / 10.0f;
  if (h <= 1) fill = 0.001f;
  return fill;
}

float blast_damage(float full_damage, float radius, float distance) {
  if (!(radius > 0) || !(distance >= 0) || distance >= radius) return 0;
  return full_damage * (1.0f - distance / radius);
}

engine::Vector3 spread_direction(engine::Vector3 forward, float spread_degrees, engine::Random& random) {
  engine::Vector3 f = forward.normalized();
  if (!(spread_degrees > 0)) return f;
  // Turn by a random angle within the cone about an axis square to forward.
  engine::Vector3 side = engine::cross(f, engine::Vector3::up());
  if (side.sqr_length() < 1e-6f) side = engine::Vector3::right();
  const float roll = random.range(0, 360);
  const float tilt = random.range(0, spread_degrees);
  const engine::Vector3 axis = engine::Quaternion::angle_axis(roll, f) * side.normalized();
  return (engine::Quaternion::angle_axis(tilt, axis) * f).normalized();
}

}  // namespace kit
