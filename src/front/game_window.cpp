#include "front/game_window.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstring>
#include <iostream>

#include "app/console.h"
#include "app/headless_runner.h"
#include "content/content.h"
#include "front/ad_overlay.h"
#include "front/canvas_mapping.h"
#include "front/console_window.h"
#include "front/frame_clock.h"
#include "front/input.h"
#include "front/renderer.h"
#include "front/script_feed.h"
#include "front/settings_overlay.h"
#include "front/sound_output.h"
#include "front/ui.h"
#include "front/ui_fonts.h"
#include "front/window.h"
#include "front/window_settings.h"
#include "platform/engine/world.h"

namespace front {

namespace {

// Dear ImGui for the lifetime of one window.
class ImGuiSession {
 public:
  ImGuiSession(const Window& window) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini in the player's working folder
    ImGui::StyleColorsDark();
    io.Fonts->AddFontDefault();  // the console's font
    ImGui_ImplSDL2_InitForOpenGL(window.handle(), window.gl_context());
    ImGui_ImplOpenGL3_Init("#version 330");
  }
  ~ImGuiSession() {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  ImGuiSession(const ImGuiSession&) = delete;
  ImGuiSession& operator=(const ImGuiSession&) = delete;
};

// Without vsync nothing else holds the loop back: an idle menu would
// draw as fast as the machine can.
void wait_for_frame_cap(Uint64 frame_start, double min_seconds) {
  if (min_seconds <= 0) return;
  const double spent = static_cast<double>(SDL_GetPerformanceCounter() - frame_start) /
                       static_cast<double>(SDL_GetPerformanceFrequency());
  if (spent < min_seconds) SDL_Delay(static_cast<Uint32>((min_seconds - spent) * 1000));
}

bool is_backquote_text(const SDL_Event& e) { return e.type == SDL_TEXTINPUT && std::strcmp(e.text.text, "`") == 0; }

}  // namespace

std::optional<int> run_game_window(const app::RunOptions& options, const GameWindowOptions& window_options,
                                   std::string& error) {
  // A script that cannot be read fails before a window opens or the profile
  // is touched.
  std::unique_ptr<ScriptFeed> script;
  if (options.script) {
    script = ScriptFeed::open(*options.script, options.strict, error);
    if (!script) {
      std::cerr << "longshot: " << error << "\n";
      return app::exit_failed;
    }
  }
  std::optional<Window> window = Window::open({}, error);
  if (!window) return std::nullopt;
  std::optional<Renderer> renderer = Renderer::create(error);
  if (!renderer) {
    std::cerr << "longshot: " << error << "\n";
    return app::exit_failed;
  }
  // The world as the headless runner makes it, but with a window: full-screen
  // ads wait for the player's close button.
  std::unique_ptr<engine::World> world_owner = app::make_world(options, false, std::cerr);
  if (!world_owner) return app::exit_failed;
  engine::World& world = *world_owner;

  ImGuiSession imgui(*window);
  std::string font_file;
  std::vector<std::string> font_problems;
  ImFont* ui_font = load_ui_font(content::data_dir() / "front" / "fonts.txt", font_file, font_problems);
  for (const std::string& problem : font_problems) world.log().warning("Window: font " + problem);
  if (!ui_font) world.log().info("Window: no font of data/front/fonts.txt loads; texts use the built-in font");

  ConsoleWindow console(world);
  SettingsOverlay settings_overlay;
  InputDevices input;
  // Read every frame: the settings panel and the console's `pref` change
  // the store, and the window follows.
  WindowSettings settings;
  UiPointer pointer;
  std::vector<std::string> palette_problems;
  SpritePalette palette = SpritePalette::load(content::data_dir() / "front" / "sprites.json", palette_problems);
  for (const std::string& problem : palette_problems) world.log().warning("Window: " + problem);
  const UiPainter painter(ui_font, std::move(palette));
  const AdOverlay ads(ui_font);
  SoundOutput sound = SoundOutput::open(world, content::data_dir() / "sounds");
  FrameClock clock(world.frame_dt(), window_options.max_steps_per_frame);

  int exit_code = app::exit_ok;
  int displayed = 0;
  bool closing = false;
  bool paused_by_minimise = false;
  Uint64 last = SDL_GetPerformanceCounter();
  while (!closing && !world.quit_requested()) {
    const Uint64 frame_start = SDL_GetPerformanceCounter();
    settings = WindowSettings::load(world.prefs());
    settings.apply(world, input);
    window->apply_display(settings.fullscreen, settings.width, settings.height, settings.vsync);
    int window_w = 0, window_h = 0;
    window->window_size(window_w, window_h);
    const CanvasMapping mapping(static_cast<float>(window_w), static_cast<float>(window_h));
    const ImGuiIO& io = ImGui::GetIO();

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      // The key that opens the console does not type itself into it.
      if (!is_backquote_text(e)) ImGui_ImplSDL2_ProcessEvent(&e);
      if (settings_overlay.handle(e, world)) continue;  // the key for a binding
      if (e.type == SDL_QUIT) closing = true;
      if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: closing = true; break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!world.app().focused()) world.set_focused(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            input.release_all(world);
            if (world.app().focused()) world.set_focused(false);
            break;
          // Restoring resumes only a pause that minimising made: a shown
          // full-screen ad keeps its own pause. Restoring from maximised
          // says nothing.
          case SDL_WINDOWEVENT_MINIMIZED:
            if (!world.app().paused()) {
              world.set_paused(true);
              paused_by_minimise = true;
            }
            break;
          case SDL_WINDOWEVENT_RESTORED:
            if (paused_by_minimise && world.app().paused()) world.set_paused(false);
            paused_by_minimise = false;
            break;
          default: break;
        }
      }
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_BACKQUOTE && !e.key.repeat) {
        console.toggle();
        continue;
      }
      const bool keyboard_free = !(console.open() && io.WantCaptureKeyboard);
      const bool mouse_free = !io.WantCaptureMouse;
      input.handle(e, world, keyboard_free, mouse_free);
      if (!mouse_free) continue;
      if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
        const float x = static_cast<float>(e.button.x), y = static_cast<float>(e.button.y);
        if (!ads.click(world, mapping, x, y)) pointer.press(world, mapping.to_canvas(x, y));
      } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
        pointer.release();
      } else if (e.type == SDL_MOUSEMOTION) {
        pointer.move(mapping.to_canvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      }
    }
    if (closing) break;

    const Uint64 now = SDL_GetPerformanceCounter();
    const double real = static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency());
    last = now;
    // A screenshot run steps once a displayed frame, so frame N shows the
    // same game state however fast the machine is.
    const int steps = window_options.screenshot ? 1 : clock.advance(real);
    for (int i = 0; i < steps && !world.quit_requested(); ++i) {
      input.before_step(world);
      world.step();
      input.after_step(world);
      if (window_options.frames && world.frame_count() >= static_cast<std::uint64_t>(*window_options.frames))
        closing = true;
    }
    if (script && !script->done()) {
      script->run_line(world, std::cout);
      if (script->ends_run()) {
        exit_code = script->exit_code();
        closing = true;
      }
    }
    if (world.quit_requested()) break;

    // The console needs a free mouse whatever the game wants.
    window->apply_cursor(world.app().cursor_locked && !console.open(),
                         world.app().cursor_visible || console.open());
    sound.update(world);
    console.collect_log();

    int pixels_w = 0, pixels_h = 0;
    window->drawable_size(pixels_w, pixels_h);
    renderer->draw(world, pixels_w, pixels_h);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    std::optional<engine::Vector2> mouse;
    if (!world.app().cursor_locked) {
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      if (SDL_GetMouseFocus() == window->handle())
        mouse = mapping.to_canvas(static_cast<float>(mx), static_cast<float>(my));
    }
    ImDrawList& background = *ImGui::GetBackgroundDrawList();
    painter.draw(world, mapping, background, mouse);
    // Below the menu panel's sliders, clear of its Back button.
    settings_overlay.draw(world, static_cast<float>(window_w) - SettingsOverlay::kWidth - 20,
                          static_cast<float>(window_h) * 0.6f, static_cast<float>(window_h) * 0.4f - 20);
    ads.draw(world, mapping, background);
    console.draw();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    ++displayed;
    if (window_options.screenshot && displayed >= window_options.screenshot->frame) {
      if (write_screenshot(window_options.screenshot->file, pixels_w, pixels_h, error)) {
        world.log().info("Window: screenshot written to " + window_options.screenshot->file.string());
      } else {
        std::cerr << "longshot: " << error << "\n";
        exit_code = app::exit_failed;
      }
      closing = true;
    }
    window->swap();
    wait_for_frame_cap(frame_start, settings.min_frame_seconds());
  }
  // Closing the window is the player quitting: quit handlers run and the
  // settings store is flushed.
  world.quit();
  return exit_code;
}

}  // namespace front
