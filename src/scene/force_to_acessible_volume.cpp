#include "scene/force_to_acessible_volume.h"

#include <algorithm>
#include <cmath>

namespace scene {

using engine::Vector3;

void ForceToAcessibleVolume::describe(engine::TypeBuilder<ForceToAcessibleVolume>& t) {
  t.field("forceMultiplier", &ForceToAcessibleVolume::forceMultiplier)
      .field("maxForce", &ForceToAcessibleVolume::maxForce)
      .field("distanceExponent", &ForceToAcessibleVolume::distanceExponent)
      .field("accesibleVolumeLayer", &ForceToAcessibleVolume::accesibleVolumeLayer)
      .property("outsideVolume", &ForceToAcessibleVolume::outside_volume);
}

engine::LayerMask ForceToAcessibleVolume::volume_mask() const {
  if (accesibleVolumeLayer < 0 || accesibleVolumeLayer > 31) return {};
  return {1u << accesibleVolumeLayer};
}

void ForceToAcessibleVolume::on_start() {
  rigidbody.reset(get_component<engine::Rigidbody>());
  // Said once here rather than as a missing reference every physics step.
  if (!rigidbody) log().warning("ForceToAcessibleVolume on " + game_object().path() + " has no Rigidbody to pull");
  lastContanctPosition = transform().position();
  previousPosition = lastContanctPosition;
}

void ForceToAcessibleVolume::on_trigger_stay(engine::Collider& other) {
  if (!is_volume(other) || !outsideVolume) return;
  lastContanctPosition = transform().position();
  outsideVolume = false;
}

void ForceToAcessibleVolume::on_trigger_exit(engine::Collider& other) {
  if (!is_volume(other)) return;
  outsideVolume = true;
  lastContactNormal = (transform().position() - previousPosition).normalized();
}

void ForceToAcessibleVolume::on_fixed_update() {
  const Vector3 position = transform().position();
  if (outsideVolume && rigidbody) {
    Vector3 away = position - lastContanctPosition;
    float distance = away.length();
    // Look back along the way out for the volume's surface. A body that left
    // without moving (the volume moved or was switched off) has no way out to
    // follow, so it keeps aiming at its last contact.
    const Vector3 search = -lastContactNormal;
    engine::RaycastHit hit;
    if (search.sqr_length() > 0 && distance > 0 &&
        engine::Physics::raycast(world(), position, search, hit, distance, volume_mask(),
                                 engine::QueryTriggers::collide)) {
      lastContanctPosition = hit.point;
      lastContactNormal = hit.normal;
      away = position - lastContanctPosition;
      distance = away.length();
    }
    // A negative cap would turn the pull into a push; it counts as no force.
    const float cap = std::max(maxForce, 0.0f);
    const float raw = std::pow(distance, distanceExponent);
    const float strength = std::isnan(raw) ? 0.0f : engine::mathf::clamp(raw, 0.0f, cap);
    rigidbody->add_force(-away.normalized() * strength);
  }
  previousPosition = position;
}

}  // namespace scene
