#pragma once
// Input buttons, keys and axes by name (case-insensitive: "Fire1", "escape",
// "Mouse X"). Headless runs and tests inject them; the window front end
// feeds the same table from the keyboard and mouse.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine {

class Input {
 public:
  // Held state.
  bool get_button(std::string_view name) const;
  // Went down, or up, in the current frame.
  bool get_button_down(std::string_view name) const;
  bool get_button_up(std::string_view name) const;
  // Keys share the table with buttons.
  bool get_key(std::string_view name) const { return get_button(name); }
  bool get_key_down(std::string_view name) const { return get_button_down(name); }
  bool get_key_up(std::string_view name) const { return get_button_up(name); }
  float get_axis(std::string_view name) const;

  void press(std::string_view name);
  void release(std::string_view name);
  void set_axis(std::string_view name, float value);
  void release_all();

  // Called by the world at the start of each frame: presses and releases
  // since the last frame become this frame's down and up edges.
  void begin_frame(std::uint64_t frame);

  // Sees every press, release, axis value and release_all as it is given
  // (the recorder of play sessions). An empty name means release_all.
  enum class Change { press, release, axis, release_all };
  using Tap = std::function<void(Change change, std::string_view name, float value)>;
  void set_tap(Tap tap) { tap_ = std::move(tap); }

 private:
  struct Button {
    bool held = false;
    bool pressed_since_frame = false;
    bool released_since_frame = false;
    std::uint64_t down_frame = UINT64_MAX;
    std::uint64_t up_frame = UINT64_MAX;
  };
  static std::string key(std::string_view name);
  std::map<std::string, Button, std::less<>> buttons_;
  std::map<std::string, float, std::less<>> axes_;
  std::uint64_t frame_ = 0;
  Tap tap_;
};

}  // namespace engine
