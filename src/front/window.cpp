/*
 * Starts SDL's video, opens a window with an OpenGL context and shuts everything down again when
 * the Window goes. open() works in a fixed order, and a step that fails undoes what was started
 * before it and leaves the reason in `error`. A live Window remembers the cursor, size,
 * full-screen and vsync state it last set; apply_cursor and apply_display compare against that
 * memory to skip needless SDL calls. The destructor quits SDL as a whole, so two live Windows
 * would not get along.
 */
#include "front/window.h"

#include <cstdlib>
#include <string>
#include <utility>

namespace front {

namespace {

// SDL gives null while no video driver is running, and a std::string must not be built from null.
std::string current_video_driver() { return SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : ""; }
bool is_fallback_driver(const std::string& driver) { return driver == "offscreen" || driver == "dummy"; }

}  // namespace

std::optional<Window> Window::open(const WindowOptions& options, std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start the video system: ") + SDL_GetError();
    return std::nullopt;
  }
  std::string driver = current_video_driver();
  // A busy X server can refuse a connection for a moment, and SDL then falls
  // back to a driver without a display: with a display named, try again
  // shortly before giving up on it.
  const bool display_named = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  // SDL picks its driver during init, so each retry has to quit and start again. Three retries add
  // at least 750 ms before giving up; with no display named, a fallback driver is refused at once.
  for (int retry = 0; retry < 3 && display_named && is_fallback_driver(driver); ++retry) {
    SDL_Quit();
    SDL_Delay(250);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = std::string("cannot start the video system: ") + SDL_GetError();
      return std::nullopt;
    }
    driver = current_video_driver();
  }
  if (is_fallback_driver(driver)) {
    error = "no usable display (SDL's video driver is \"" + driver + "\")";
    SDL_Quit();
    return std::nullopt;
  }
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // without one, the keyboard and mouse still play
  // SDL reads these attributes when the window and context are created, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_Quit();
    return std::nullopt;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    error = std::string("cannot make an OpenGL 3.3 context: ") + SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return std::nullopt;
  }
  SDL_GL_MakeCurrent(window, context);
  Window opened(window, context);
  // With the size recorded first, apply_display finds no change in size or full screen and only
  // sets vsync, which needs the context made current above.
  opened.width_ = options.width;
  opened.height_ = options.height;
  opened.apply_display(false, options.width, options.height, true);
  return opened;
}

// The source is left with null handles, which tell its destructor to do nothing. Without that,
// returning from open() would destroy the moved-from local and quit SDL under the new Window.
Window::Window(Window&& other) noexcept
    : window_(std::exchange(other.window_, nullptr)),
      context_(std::exchange(other.context_, nullptr)),
      cursor_locked_(other.cursor_locked_),
      cursor_visible_(other.cursor_visible_),
      fullscreen_(other.fullscreen_),
      width_(other.width_),
      height_(other.height_),
      vsync_(other.vsync_),
      vsync_in_effect_(other.vsync_in_effect_) {}

Window::~Window() {
  if (!window_) return;
  SDL_SetRelativeMouseMode(SDL_FALSE);
  // The context goes before its window, and both go before SDL_Quit.
  if (context_) SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void Window::drawable_size(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

void Window::window_size(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }

void Window::apply_cursor(bool locked, bool visible) {
  if (locked != cursor_locked_) {
    SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
    cursor_locked_ = locked;
  }
  if (visible != cursor_visible_) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    cursor_visible_ = visible;
  }
}

void Window::apply_display(bool fullscreen, int width, int height, bool vsync) {
  if (fullscreen != fullscreen_) {
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    fullscreen_ = fullscreen;
  }
  // In full screen a new size is neither set nor recorded, so it still counts as a change on the
  // next windowed call. The recorded size is the last one asked for, not one the player dragged
  // the window to, so repeating it leaves a dragged window alone.
  if (!fullscreen && (width != width_ || height != height_)) {
    SDL_SetWindowSize(window_, width, height);
    width_ = width;
    height_ = height;
  }
  if (static_cast<int>(vsync) != vsync_) {
    // Adaptive vsync where the driver has it, else plain vsync.
    if (!vsync) SDL_GL_SetSwapInterval(0);
    else if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    vsync_ = vsync ? 1 : 0;
    // The driver may turn down both intervals tried above, so SDL is asked which one is really in
    // force.
    vsync_in_effect_ = vsync && SDL_GL_GetSwapInterval() != 0;
  }
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

}  // namespace front
