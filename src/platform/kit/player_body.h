#pragma once
// The player's body: hit points, damage and healing, the health check and
// health bar, death with its black fade, the zoom button, the zoom bar and
// the crosshair.
//
// Zoom ("Fire2"): a short press toggles zoom; holding the button longer than
// `zoomDelay` zooms until it is released. Moving while prone forces zoom off
// every frame. Zoom also goes off when the player is damaged, when a weapon
// reloads and when the player's actions are cancelled. Turning zoom on shows
// `zoombar` only while the scope range switch is on; turning it off always
// hides the bar.
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "platform/kit/damage.h"

namespace kit {

class PlayerWalker;

class PlayerBody : public engine::Component, public DamageReceiver {
 public:
  float hitPoints = 100;
  float maximumHitPoints = 100;
  // The health bar; filled in tenths of 100 hit points.
  engine::Ref<engine::Image> Health_img;
  // Shown on zooming in while the scope range is on.
  engine::Ref<engine::GameObject> zoombar;
  // A full-screen image that fades to black when the player dies.
  engine::Ref<engine::Image> fadeImage;
  // The crosshair image, when the scene has one: it takes the colour and
  // shown state below.
  engine::Ref<engine::Image> crosshairImage;
  engine::Ref<engine::AudioSource> audioSource;
  engine::AssetRef<engine::AudioClip> painSnd;
  engine::AssetRef<engine::AudioClip> dieSnd;
  engine::AssetRef<engine::AudioClip> drownSnd;

  engine::Color crosshairColor = engine::Color::white();
  bool crosshairShown = true;
  // Seconds the zoom button must be held before its release ends the zoom.
  float zoomDelay = 0.2f;
  float fadeSeconds = 2;

  // Working state.
  bool zoomed = false;
  bool dead = false;
  bool drowning = false;  // the death sound is the drowning one
  float fadeAmount = 0;   // 0 clear .. 1 black
  float lastDamageTime = -10;

  // Damage and healing; values that are not above 0 are ignored.
  void ApplyDamage(float damage);
  void HealPlayer(float amount);
  // Sets `Health_img` from the hit points and runs the game's health hook.
  void HealthCheck();
  // Death: runs once; the per-frame check calls it when hit points fall below 1.
  void Die();

  // Zoom on (showing the zoom bar when the scope range is on) and off.
  void ZoomIn();
  void ZoomOut();
  // Ends whatever the player was doing: zoom, sprint and lean.
  void CancelActions();
  // The crosshair in a colour, shown.
  void ShowCrosshair(engine::Color color);

  void receive_damage(float amount) override { ApplyDamage(amount); }

  PlayerWalker* walker() const;

  static void describe(engine::TypeBuilder<PlayerBody>& t);
  void on_start() override;
  void on_update() override;

 private:
  void update_zoom();
  void update_fade();
  void apply_crosshair();

  double zoomPressTime_ = 0;
  bool zoomHeld_ = false;  // the current press turned zoom on
  double deathTime_ = 0;
};

}  // namespace kit
