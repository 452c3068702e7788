/*
 * Connects the console, the Escape key and the window's events to the world. The screenshot,
 * frametimes and overlay commands check their arguments and leave a request in the WindowRequests
 * subsystem for the window to carry out, while place loads into the active scene at once. Commands
 * answer "ok" or a text starting with "error: ". escape_back tries the drawn buttons first and the
 * mission's controller second. WindowFocus passes focus and minimise on to the application and
 * remembers between events whether a pause was its own.
 */
#include "front/window_tools.h"

#include <array>
#include <string_view>

#include "front/input.h"
#include "platform/engine/console_registry.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_data.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/ui.h"

namespace front {

namespace {

constexpr std::array<std::string_view, 4> kBackNames{"BackButton", "NoButton", "CloseButton", "ResumeButton"};
constexpr std::array<std::string_view, 5> kBackMethods{"BackLevel", "BackSetting", "NoExit", "Close_claim", "Resume"};

template <class List>
bool listed(const List& list, std::string_view name) {
  for (std::string_view entry : list)
    if (entry == name) return true;
  return false;
}

// Either sign is enough: the object's name, or one back method among the click bindings, whatever
// else is bound.
bool is_back_button(const engine::Button& button) {
  if (listed(kBackNames, button.game_object().name())) return true;
  for (const engine::UiBinding& binding : button.on_click)
    if (listed(kBackMethods, binding.method)) return true;
  return false;
}

std::string screenshot_command(engine::World& world, const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty()) return "error: usage: screenshot FILE";
  auto* requests = world.subsystem<WindowRequests>();
  if (!requests) return "error: screenshot needs the window (this run has none)";
  // Requests add up in a list, so a second one does not replace the first, unlike the single file
  // name that frametimes keeps.
  requests->screenshots.emplace_back(args[0]);
  return "ok";
}

std::string frame_times_command(engine::World& world, const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty()) return "error: usage: frametimes FILE|clear";
  auto* requests = world.subsystem<WindowRequests>();
  if (!requests) return "error: frametimes needs the window (this run has none)";
  // The word is reserved, so a file called just "clear" has to be given with a folder, as in
  // ./clear.
  if (args[0] == "clear") requests->clear_frame_times = true;
  else requests->frame_times_file = args[0];
  return "ok";
}

std::string overlay_command(engine::World& world, const std::vector<std::string>& args) {
  if (args.size() != 2 || (args[0] != "stats" && args[0] != "debug") || (args[1] != "on" && args[1] != "off"))
    return "error: usage: overlay stats|debug on|off";
  // From here on args[0] is stats or debug and args[1] is on or off, so testing one word of each
  // pair is enough.
  auto* requests = world.subsystem<WindowRequests>();
  if (!requests) return "error: overlay needs the window (this run has none)";
  (args[0] == "stats" ? requests->stats : requests->debug) = args[1] == "on";
  return "ok";
}

std::string place_command(engine::World& world, const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty()) return "error: usage: place FILE";
  engine::Scene* scene = world.active_scene();
  if (!scene) return "error: there is no active scene";
  std::string error;
  if (!engine::load_scene_file(world, *scene, args[0], &error)) return "error: " + error;
  return "ok";
}

}  // namespace

void register_window_commands() {
  engine::register_console_command("screenshot", "screenshot FILE", screenshot_command);
  engine::register_console_command("frametimes", "frametimes FILE|clear", frame_times_command);
  engine::register_console_command("overlay", "overlay stats|debug on|off", overlay_command);
  engine::register_console_command("place", "place FILE", place_command);
}

std::filesystem::path next_screenshot_file(const std::filesystem::path& folder) {
  // Gaps are filled: with 1 and 3 present, the answer is 2. Nothing is created here, so two calls
  // before a file is written give the same name.
  for (int n = 1;; ++n) {
    std::filesystem::path file = folder / ("screenshot-" + std::to_string(n) + ".png");
    std::error_code ec;
    // The error_code form does not throw; a folder that cannot be looked into counts as having no
    // such file, which ends the loop.
    if (!std::filesystem::exists(file, ec)) return file;
  }
}

bool escape_back(engine::World& world) {
  engine::Button* back = nullptr;
  // The loop runs to the end of the list on purpose of order: each match replaces the one before,
  // leaving the last drawn.
  for (engine::GameObject* object : engine::ui_draw_list(world))
    if (auto* button = object->get_component<engine::Button>();
        button && button->is_interactable() && is_back_button(*button))
      back = button;  // drawn later is further in front
  if (back) {
    back->click();
    return true;
  }
  // At a time scale of 0 the game already stands still, so Pause is not called again and Escape
  // counts as unused.
  if (world.time().time_scale <= 0) return false;
  const engine::TypeInfo* type = engine::TypeRegistry::global().find("GameController");
  const engine::MethodInfo* pause = type ? type->method("Pause") : nullptr;
  if (!pause) return false;
  for (engine::GameObject* object : world.all_objects()) {
    if (!object->active_in_hierarchy()) continue;
    for (const auto& component : object->components()) {
      // The component's exact type is compared, so a class derived from GameController does not
      // match.
      if (engine::TypeRegistry::global().find(typeid(*component)) != type || !component->enabled()) continue;
      engine::Component* c = component.get();
      world.guard(c, "Pause", [&] { pause->call(c, {}); });
      // Only the first active, enabled controller is paused. Leaving at once also means the loops
      // do not go on over lists that Pause may have changed.
      return true;
    }
  }
  return false;
}

void WindowFocus::handle(Uint8 window_event, engine::World& world, InputDevices& input) {
  switch (window_event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (!world.app().focused()) world.set_focused(true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // A key let go while another window has the focus sends no release here, so without this it
      // would stay held.
      input.release_all(world);
      if (world.app().focused()) world.set_focused(false);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      // A pause already in place is not marked as ours, so restoring the window leaves it
      // standing.
      if (!world.app().paused()) {
        world.set_paused(true);
        paused_by_minimise_ = true;
      }
      break;
    case SDL_WINDOWEVENT_RESTORED:
      if (paused_by_minimise_ && world.app().paused()) world.set_paused(false);
      // The mark is cleared even when something else has already resumed the game; left set, it
      // could lift a later pause that minimising did not make.
      paused_by_minimise_ = false;
      break;
    default: break;
  }
}

}  // namespace front
