/*
 * Holds the player's health, scope zoom, crosshair and death fade. Damage and healing change
 * `hitPoints` and pass through HealthCheck, which refreshes the bar and runs the game's hook but
 * does not kill. Death is decided in on_update, which calls Die and from then on runs only the
 * fade. While the player lives and time is running, on_update also handles the zoom button.
 */
#include "platform/kit/player_body.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/controls.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/kit_rules.h"
#include "platform/kit/player_walker.h"

namespace kit {

using namespace engine;

PlayerWalker* PlayerBody::walker() const { return get_component<PlayerWalker>(); }

void PlayerBody::ApplyDamage(float damage) {
  if (dead || !(damage > 0)) return;
  hitPoints -= damage;
  lastDamageTime = static_cast<float>(time().time);
  ZoomOut();  // a hit knocks the player out of the scope
  play_one_shot(audioSource, painSnd);
  HealthCheck();
}

void PlayerBody::HealPlayer(float amount) {
  if (dead || !(amount > 0)) return;
  // The inner max keeps healing from lowering points already above the maximum. With a maximum of
  // 100, 90 healed by 25 gives 100, while 120 stays 120.
  hitPoints = std::min(hitPoints + amount, std::max(maximumHitPoints, hitPoints));
  HealthCheck();
}

void PlayerBody::HealthCheck() {
  // The current fill is passed in because above 100 points the bar keeps what it shows.
  if (Image* bar = Health_img.get()) bar->set_fill_amount(health_bar_fill(hitPoints, bar->fill_amount()));
  auto& hooks = world().service<KitHooks>();
  if (hooks.on_health_checked) world().guard(this, "on_health_checked", [&] { hooks.on_health_checked(*this); });
}

void PlayerBody::Die() {
  if (dead) return;
  // Set first, so a hook that calls Die or ApplyDamage again returns at once.
  dead = true;
  deathTime_ = time().unscaled_time;
  play_one_shot(audioSource, drowning && drownSnd ? drownSnd : dieSnd);
  // There is no bullet time in this kit, so nothing to stop there.
  if (PlayerWalker* w = walker()) {
    // Clears movement already under way as well as locking new input, so the body does not keep
    // walking on the last values.
    w->inputX = 0;
    w->inputY = 0;
    w->sprintActive = false;
    w->inputLocked = true;
  }
  ZoomOut();
  auto& hooks = world().service<KitHooks>();
  if (hooks.on_player_died) world().guard(this, "on_player_died", [&] { hooks.on_player_died(*this); });
  fadeAmount = 0;
  if (Image* fade = fadeImage.get()) {
    // Made transparent before it is shown, so no earlier colour flashes up.
    fade->color = Color{0, 0, 0, 0};
    fade->game_object().set_active(true);
  }
}

void PlayerBody::ZoomIn() {
  zoomed = true;
  auto& hooks = world().service<KitHooks>();
  // `zoomed` is set either way; the bar appears only if the scope range hook exists and says yes.
  if (GameObject* bar = zoombar.get(); bar && hooks.scope_range_on && hooks.scope_range_on()) bar->set_active(true);
}

void PlayerBody::ZoomOut() {
  zoomed = false;
  // Forgetting the held button means its later release has no effect after a hit or a cancel has
  // ended the zoom.
  zoomHeld_ = false;
  if (GameObject* bar = zoombar.get()) bar->set_active(false);
}

void PlayerBody::CancelActions() {
  ZoomOut();
  if (PlayerWalker* w = walker()) {
    w->sprintActive = false;
    w->leanAmt = 0;
  }
}

void PlayerBody::ShowCrosshair(Color color) {
  crosshairColor = color;
  crosshairShown = true;
  apply_crosshair();
}

void PlayerBody::apply_crosshair() {
  if (Image* image = crosshairImage.get()) {
    image->color = crosshairColor;
    // The colour is applied even while the crosshair is hidden, but the active state is touched
    // only when it differs.
    if (image->game_object().active_self() != crosshairShown) image->game_object().set_active(crosshairShown);
  }
}

void PlayerBody::on_start() {
  if (zoombar) zoombar->set_active(false);
  apply_crosshair();
  HealthCheck();
}

void PlayerBody::on_update() {
  // Anything under one point is death, so 0.5 left is fatal, in line with the bar's lowest step.
  // Die returns at once on later frames.
  if (hitPoints < 1) Die();
  if (dead) {
    update_fade();
    return;
  }
  if (time().time_scale > 0) update_zoom();  // the zoom button does nothing while paused
}

void PlayerBody::update_zoom() {
  const PlayerWalker* w = walker();
  if (w && w->prone && w->is_moving()) {
    ZoomOut();  // every frame while crawling
    return;
  }
  const Input& in = input();
  // One button serves as toggle and hold. A press while zoomed ends the zoom, and a press while
  // not zoomed starts it and marks it as held.
  if (in.get_button_down(controls::kZoom)) {
    zoomPressTime_ = time().time;
    if (zoomed) {
      ZoomOut();
    } else {
      ZoomIn();
      zoomHeld_ = true;
    }
  }
  if (in.get_button_up(controls::kZoom) && zoomHeld_) {
    zoomHeld_ = false;
    // A quick tap leaves the zoom on, a longer hold ends it on release. If `zoomDelay` were 0.2, a
    // press at 5.0 released at 5.1 would stay zoomed, and one released at 5.5 would not.
    if (time().time - zoomPressTime_ > zoomDelay) ZoomOut();
  }
}

void PlayerBody::update_fade() {
  // Unscaled, so the fade finishes even when the game stops behind it.
  const double elapsed = time().unscaled_time - deathTime_;
  // With `fadeSeconds` at 4, one second after death gives 0.25. Zero or less goes straight to
  // black and avoids the division.
  fadeAmount = fadeSeconds > 0 ? static_cast<float>(std::clamp(elapsed / fadeSeconds, 0.0, 1.0)) : 1.0f;
  if (Image* fade = fadeImage.get()) fade->color = Color{0, 0, 0, fadeAmount};
}

void PlayerBody::describe(TypeBuilder<PlayerBody>& t) {
  t.field("hitPoints", &PlayerBody::hitPoints)
      .field("maximumHitPoints", &PlayerBody::maximumHitPoints)
      .optional_field("Health_img", &PlayerBody::Health_img)
      .optional_field("zoombar", &PlayerBody::zoombar)
      .optional_field("fadeImage", &PlayerBody::fadeImage)
      .optional_field("crosshairImage", &PlayerBody::crosshairImage)
      .optional_field("audioSource", &PlayerBody::audioSource)
      .field("painSnd", &PlayerBody::painSnd)
      .field("dieSnd", &PlayerBody::dieSnd)
      .field("drownSnd", &PlayerBody::drownSnd)
      .field("crosshairColor", &PlayerBody::crosshairColor)
      .field("crosshairShown", &PlayerBody::crosshairShown)
      .field("zoomDelay", &PlayerBody::zoomDelay)
      .field("fadeSeconds", &PlayerBody::fadeSeconds)
      .field("zoomed", &PlayerBody::zoomed)
      .field("dead", &PlayerBody::dead)
      .field("drowning", &PlayerBody::drowning)
      .field("fadeAmount", &PlayerBody::fadeAmount)
      .field("lastDamageTime", &PlayerBody::lastDamageTime)
      .method("ApplyDamage", &PlayerBody::ApplyDamage)
      .method("HealPlayer", &PlayerBody::HealPlayer)
      .method("HealthCheck", &PlayerBody::HealthCheck)
      .method("Die", &PlayerBody::Die)
      .method("ZoomIn", &PlayerBody::ZoomIn)
      .method("ZoomOut", &PlayerBody::ZoomOut)
      .method("CancelActions", &PlayerBody::CancelActions);
}

}  // namespace kit
