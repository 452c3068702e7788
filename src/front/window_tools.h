#pragma once
// The window's own tools and keys: screenshots asked for by the console
// (`screenshot FILE`) or the F12 key, `place FILE` (the objects of a scene
// file put into the active scene, for looking at a piece of level), and
// Escape as back: it clicks the front-most back button that is shown, and in
// a mission with no panel up it pauses. The window's focus and minimise as
// the application's focus and pause.
#include <SDL.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/world.h"

namespace front {

class InputDevices;

// What the console asks of the window: pictures, taken at the end of the
// displayed frame, the frame times recorded so far, and the overlays shown
// (F3 and F4 switch them too).
class WindowRequests : public engine::Subsystem {
 public:
  explicit WindowRequests(engine::World&) {}
  std::vector<std::filesystem::path> screenshots;
  std::optional<std::filesystem::path> frame_times_file;  // written, then the record starts afresh
  bool clear_frame_times = false;
  bool stats = false;  // the stats overlay
  bool debug = false;  // colliders, navigation mesh and soldiers' paths
};

// Adds `screenshot FILE`, `frametimes FILE|clear`, `overlay stats|debug
// on|off` and `place FILE` to the console's commands. In a run without a
// window the first three answer with an error.
void register_window_commands();

// The first free `screenshot-N.png` (N from 1) in `folder`.
std::filesystem::path next_screenshot_file(const std::filesystem::path& folder);

// Escape as back: clicks the front-most shown, interactable back button
// (named BackButton, NoButton, CloseButton or ResumeButton, or bound to
// BackLevel, BackSetting, NoExit, Close_claim or Resume). Failing that, in a
// running mission (a GameController and a time scale above 0) it calls the
// controller's Pause. Returns whether Escape was used, so the game does not
// also see the key.
bool escape_back(engine::World& world);

// The window's focus and minimise events as the application's: losing focus
// also lets go of every held input. Minimising pauses, and restoring
// resumes only a pause that minimising made (a shown full-screen ad keeps
// its own); restoring from maximised says nothing.
class WindowFocus {
 public:
  void handle(Uint8 window_event, engine::World& world, InputDevices& input);

 private:
  bool paused_by_minimise_ = false;
};

}  // namespace front
