/*
 * Draws the settings window with ImGui and turns a key press into a new binding. On each call draw
 * loads the settings from the world's preferences, lets the widgets edit that local copy and saves
 * it if one of them reports a change, so no setting is cached here between frames. A key button
 * only records which action is waiting, and handle does the rebinding when the key-down event
 * arrives. The two share binding_ and note_.
 */
#include "front/settings_overlay.h"

#include <imgui.h>

#include <array>
#include <string>

#include "front/window_settings.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rendering.h"
#include "platform/engine/world.h"

namespace front {

namespace {

struct Resolution {
  int width, height;
  const char* label;
};
constexpr std::array<Resolution, 4> kResolutions{
    {{1280, 720, "1280 x 720"}, {1600, 900, "1600 x 900"}, {1920, 1080, "1920 x 1080"}, {2560, 1440, "2560 x 1440"}}};

bool panel_shown(engine::World& world) {
  const engine::GameObject* panel = world.find_object(kSettingsPanelPath);
  return panel && panel->active_in_hierarchy();
}

void resolution_combo(WindowSettings& s, bool& changed) {
  // The preview is built from the stored size, so a size missing from kResolutions, say 1366 x
  // 768, still shows, with no entry marked as chosen.
  std::string current = std::to_string(s.width) + " x " + std::to_string(s.height);
  if (!ImGui::BeginCombo("Resolution", current.c_str())) return;
  for (const Resolution& r : kResolutions) {
    const bool chosen = r.width == s.width && r.height == s.height;
    if (ImGui::Selectable(r.label, chosen) && !chosen) {
      s.width = r.width;
      s.height = r.height;
      changed = true;
    }
  }
  ImGui::EndCombo();
}

void quality_combo(WindowSettings& s, bool& changed) {
  const auto& names = engine::Graphics::kQualityNames;
  // A negative level means the game's own choice and must be tested before names is indexed; the
  // list below stores it as -1.
  const std::string current = s.graphics_quality < 0 ? "Game default" : std::string(names[s.graphics_quality]);
  if (!ImGui::BeginCombo("Quality", current.c_str())) return;
  for (int level = -1; level < static_cast<int>(names.size()); ++level) {
    const std::string label = level < 0 ? "Game default" : std::string(names[static_cast<size_t>(level)]);
    if (ImGui::Selectable(label.c_str(), level == s.graphics_quality) && level != s.graphics_quality) {
      s.graphics_quality = level;
      changed = true;
    }
  }
  ImGui::EndCombo();
}

}  // namespace

bool SettingsOverlay::handle(const SDL_Event& event, engine::World& world) {
  if (!binding_ || event.type != SDL_KEYDOWN) return false;
  const SDL_Scancode key = event.key.keysym.scancode;
  if (key == SDL_SCANCODE_ESCAPE) {
    binding_.reset();
    note_.clear();
    return true;
  }
  Bindings bindings = Bindings::load(world.prefs());
  if (bindings.rebind(*binding_, key, world.prefs())) {
    binding_.reset();
    note_.clear();
  } else {
    // A refused key leaves binding_ set, so the next key pressed is tried for the same action. The
    // event still counts as taken.
    note_ = std::string(SDL_GetScancodeName(key)) + " is kept for its own use; choose another key";
  }
  return true;
}

void SettingsOverlay::draw(engine::World& world, float x, float y, float height) {
  if (!panel_shown(world)) {
    // A binding left waiting behind a hidden panel would swallow the next key pressed elsewhere.
    binding_.reset();
    return;
  }
  WindowSettings s = WindowSettings::load(world.prefs());
  bool changed = false;
  ImGui::SetNextWindowPos({x, y}, ImGuiCond_Always);
  ImGui::SetNextWindowSize({kWidth, height}, ImGuiCond_Always);
  ImGui::Begin("Display and controls", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize);
  changed |= ImGui::Checkbox("Invert look", &s.invert_look);
  changed |= ImGui::SliderFloat("Field of view", &s.field_of_view, WindowSettings::kMinFieldOfView,
                                WindowSettings::kMaxFieldOfView, "%.0f deg");
  changed |= ImGui::Checkbox("Full screen", &s.fullscreen);
  resolution_combo(s, changed);
  changed |= ImGui::Checkbox("Vsync", &s.vsync);
  // Zero means no cap. The format then has no number in it, so the slider shows the word instead.
  changed |= ImGui::SliderInt("Frame-rate cap", &s.frame_rate_cap, 0, WindowSettings::kMaxFrameRateCap,
                              s.frame_rate_cap == 0 ? "none" : "%d fps");
  quality_combo(s, changed);
  if (changed) s.save(world.prefs());

  ImGui::Separator();
  ImGui::TextUnformatted("Keys (by position on the keyboard; scroll for more)");
  for (const ActionInfo& a : actions()) {
    // ImGui tells widgets apart by label, and two actions could show the same key name; the pushed
    // id keeps their buttons distinct.
    ImGui::PushID(static_cast<int>(a.action));
    ImGui::TextUnformatted(a.label);
    ImGui::SameLine(150);
    const bool waiting = binding_ == a.action;
    const std::string label = waiting ? "press a key (Esc: keep)" : SDL_GetScancodeName(s.bindings.key(a.action));
    if (ImGui::Button(label.c_str(), {200, 0})) binding_ = a.action;
    ImGui::PopID();
  }
  // Passing the note through "%s" keeps a percent sign in it from being read as a format.
  if (!note_.empty()) ImGui::TextWrapped("%s", note_.c_str());
  ImGui::End();
}

}  // namespace front
