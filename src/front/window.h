#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context and vsync.
#include <SDL.h>

#include <optional>
#include <string>

namespace front {

struct WindowOptions {
  std::string title = "Longshot";
  int width = 1280;
  int height = 720;
};

class Window {
 public:
  // Opens the window, or returns nothing and says why in `error` (no
  // display, no OpenGL 3.3). SDL's offscreen and dummy drivers count as no
  // display: a window nobody can see is no use to a player.
  static std::optional<Window> open(const WindowOptions& options, std::string& error);
  Window(Window&& other) noexcept;
  Window& operator=(Window&&) = delete;
  Window(const Window&) = delete;
  ~Window();

  SDL_Window* handle() const { return window_; }
  SDL_GLContext gl_context() const { return context_; }
  // Drawable size in pixels and window size in points (they differ on
  // high-density screens).
  void drawable_size(int& width, int& height) const;
  void window_size(int& width, int& height) const;

  // Locks (relative mouse mode) or frees the mouse and shows or hides it;
  // only calls SDL when something changes.
  void apply_cursor(bool locked, bool visible);
  // Desktop full screen or a window of `width` x `height` points, and vsync
  // on or off; only calls SDL when something changes.
  void apply_display(bool fullscreen, int width, int height, bool vsync);
  // Whether swapping waits for the display: vsync asked for and taken by
  // the driver (a software driver under a virtual X server has none).
  bool vsync_in_effect() const { return vsync_in_effect_; }
  void swap();

 private:
  Window(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool cursor_locked_ = false;
  bool cursor_visible_ = true;
  bool fullscreen_ = false;
  int width_ = 0, height_ = 0;
  int vsync_ = -1;  // unknown until first applied
  bool vsync_in_effect_ = false;
};

}  // namespace front
