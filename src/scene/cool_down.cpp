#include "scene/cool_down.h"

namespace scene {

namespace {
constexpr float kClickCoolDown = 3.0f;
constexpr float kSiblingCoolDown = 1.5f;
}  // namespace

void CoolDown::describe(engine::TypeBuilder<CoolDown>& t) {
  t.optional_field("overlay", &CoolDown::overlay)
      .property("IsCoolDown", &CoolDown::IsCoolDown)
      .method("OnClick", &CoolDown::OnClick)
      .method("GlobalCooldown", &CoolDown::GlobalCooldown);
}

void CoolDown::on_create() {
  if (auto* button = get_component<engine::Button>()) button->add_listener(this, [this] { OnClick(); });
}

void CoolDown::OnClick() { Cooldown(kClickCoolDown, kSiblingCoolDown); }

void CoolDown::restart(float coolDown) {
  coolDownDuration = coolDown;
  coolDownInitTime = time().time;
}

void CoolDown::Cooldown(float coolDown, float globalCoolDown) {
  if (isCoolDown) return;
  restart(coolDown);
  isCoolDown = true;
  // Every component of every shown object under the root, this one included;
  // components without a GlobalCooldown simply ignore it.
  const auto receivers = transform().root().game_object().get_components_in_children<engine::Component>();
  for (engine::Component* c : receivers)
    if (!c->destroyed()) c->send_message("GlobalCooldown", engine::MethodArg(globalCoolDown));
}

void CoolDown::GlobalCooldown(float coolDown) {
  // Compares lengths, not time left: a button in its own longer cool-down
  // keeps it even near its end.
  if (!isCoolDown || coolDownDuration < coolDown) restart(coolDown);
}

void CoolDown::on_update() {
  if (!overlay) return;
  const double elapsed = time().time - coolDownInitTime;
  const float fill = elapsed < coolDownDuration
                         ? engine::mathf::clamp01(1.0f - static_cast<float>(elapsed / coolDownDuration))
                         : 0.0f;
  overlay->set_fill_amount(fill);
  isCoolDown = overlay->fill_amount() > 0;
}

}  // namespace scene
