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
#include "front/sound_output.h"
#include "front/ui.h"
#include "front/ui_fonts.h"
#include "front/window.h"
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

bool is_backquote_text(const SDL_Event& e) { return e.type == SDL_TEXTINPUT && std::strcmp(e.text.text, "`") == 0; }

// One windowed run, in the steps of a displayed frame: events in, world
// steps, then the picture (scene, game UI, ads, console) and a screenshot
// when one is due.
class GameRun {
 public:
  GameRun(Window& window, Renderer& renderer, engine::World& world, const GameWindowOptions& options)
      : window_(window),
        renderer_(renderer),
        world_(world),
        options_(options),
        imgui_(window),
        console_(world),
        clock_(world.frame_dt(), options.max_steps_per_frame) {
    std::string font_file;
    ui_font_ = load_ui_font(content::data_dir() / "front" / "fonts.txt", font_file);
    if (!ui_font_) world_.log().info("Window: no font of data/front/fonts.txt loads; texts use the built-in font");
    std::vector<std::string> palette_problems;
    SpritePalette palette = SpritePalette::load(content::data_dir() / "front" / "sprites.json", palette_problems);
    for (const std::string& problem : palette_problems) world_.log().warning("Window: " + problem);
    painter_.emplace(ui_font_, std::move(palette));
    ads_.emplace(ui_font_);
  }

  // Runs until the window closes or the game quits; returns the exit code.
  int run() {
    last_ = SDL_GetPerformanceCounter();
    while (!closing_ && !world_.quit_requested()) {
      pump_events();
      if (closing_) break;
      step_world();
      if (world_.quit_requested()) break;
      present();
    }
    // Closing the window is the player quitting: quit handlers run and the
    // settings store is flushed.
    world_.quit();
    return exit_code_;
  }

 private:
  CanvasMapping mapping() const {
    int w = 0, h = 0;
    window_.window_size(w, h);
    return CanvasMapping(static_cast<float>(w), static_cast<float>(h));
  }

  // ---- events ----

  void pump_events() {
    const CanvasMapping map = mapping();
    const ImGuiIO& io = ImGui::GetIO();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      // The key that opens the console does not type itself into it.
      if (!is_backquote_text(e)) ImGui_ImplSDL2_ProcessEvent(&e);
      if (e.type == SDL_QUIT) closing_ = true;
      if (e.type == SDL_WINDOWEVENT) window_event(e.window.event);
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_BACKQUOTE && !e.key.repeat) {
        console_.toggle();
        continue;
      }
      const bool keyboard_free = !(console_.open() && io.WantCaptureKeyboard);
      const bool mouse_free = !io.WantCaptureMouse;
      input_.handle(e, world_, keyboard_free, mouse_free);
      if (mouse_free) pointer_event(e, map);
    }
  }

  void window_event(Uint8 event) {
    switch (event) {
      case SDL_WINDOWEVENT_CLOSE: closing_ = true; break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!world_.app().focused()) world_.set_focused(true);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        input_.release_all(world_);
        if (world_.app().focused()) world_.set_focused(false);
        break;
      // Restoring resumes only a pause that minimising made: a shown
      // full-screen ad keeps its own pause. Restoring from maximised
      // says nothing.
      case SDL_WINDOWEVENT_MINIMIZED:
        if (!world_.app().paused()) {
          world_.set_paused(true);
          paused_by_minimise_ = true;
        }
        break;
      case SDL_WINDOWEVENT_RESTORED:
        if (paused_by_minimise_ && world_.app().paused()) world_.set_paused(false);
        paused_by_minimise_ = false;
        break;
      default: break;
    }
  }

  // The left button on the ads first, then on the game UI.
  void pointer_event(const SDL_Event& e, const CanvasMapping& map) {
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
      const float x = static_cast<float>(e.button.x), y = static_cast<float>(e.button.y);
      if (!ads_->click(world_, map, x, y)) pointer_.press(world_, map.to_canvas(x, y));
    } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
      pointer_.release();
    } else if (e.type == SDL_MOUSEMOTION) {
      pointer_.move(map.to_canvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
    }
  }

  // ---- stepping ----

  void step_world() {
    const Uint64 now = SDL_GetPerformanceCounter();
    const double real = static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency());
    last_ = now;
    // A screenshot run steps once a displayed frame, so frame N shows the
    // same game state however fast the machine is.
    const int steps = options_.screenshot ? 1 : clock_.advance(real);
    for (int i = 0; i < steps && !world_.quit_requested(); ++i) {
      input_.before_step(world_);
      world_.step();
      input_.after_step(world_);
      if (options_.frames && world_.frame_count() >= static_cast<std::uint64_t>(*options_.frames)) closing_ = true;
    }
  }

  // ---- the picture ----

  void present() {
    // The console needs a free mouse whatever the game wants.
    window_.apply_cursor(world_.app().cursor_locked && !console_.open(),
                         world_.app().cursor_visible || console_.open());
    sound_.update(world_);
    console_.collect_log();

    int pixels_w = 0, pixels_h = 0;
    window_.drawable_size(pixels_w, pixels_h);
    renderer_.draw(world_, pixels_w, pixels_h);
    draw_overlays();
    ++displayed_;
    take_due_screenshot(pixels_w, pixels_h);
    window_.swap();
  }

  void draw_overlays() {
    const CanvasMapping map = mapping();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImDrawList& background = *ImGui::GetBackgroundDrawList();
    painter_->draw(world_, map, background, mouse_on_canvas(map));
    ads_->draw(world_, map, background);
    console_.draw();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }

  // The free mouse over this window, for the hover highlight.
  std::optional<engine::Vector2> mouse_on_canvas(const CanvasMapping& map) const {
    if (world_.app().cursor_locked || SDL_GetMouseFocus() != window_.handle()) return std::nullopt;
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    return map.to_canvas(static_cast<float>(mx), static_cast<float>(my));
  }

  void take_due_screenshot(int pixels_w, int pixels_h) {
    if (!options_.screenshot || displayed_ < options_.screenshot->frame) return;
    std::string error;
    if (write_screenshot(options_.screenshot->file, pixels_w, pixels_h, error)) {
      world_.log().info("Window: screenshot written to " + options_.screenshot->file.string());
    } else {
      std::cerr << "longshot: " << error << "\n";
      exit_code_ = app::exit_failed;
    }
    closing_ = true;
  }

  Window& window_;
  Renderer& renderer_;
  engine::World& world_;
  const GameWindowOptions& options_;
  ImGuiSession imgui_;
  ImFont* ui_font_ = nullptr;
  ConsoleWindow console_;
  InputDevices input_;
  UiPointer pointer_;
  std::optional<UiPainter> painter_;
  std::optional<AdOverlay> ads_;
  SoundOutput sound_;
  FrameClock clock_;

  int exit_code_ = app::exit_ok;
  int displayed_ = 0;
  bool closing_ = false;
  bool paused_by_minimise_ = false;
  Uint64 last_ = 0;
};

}  // namespace

std::optional<int> run_game_window(const app::RunOptions& options, const GameWindowOptions& window_options,
                                   std::string& error) {
  std::optional<Window> window = Window::open({}, error);
  if (!window) return std::nullopt;
  std::optional<Renderer> renderer = Renderer::create(error);
  if (!renderer) {
    std::cerr << "longshot: " << error << "\n";
    return app::exit_failed;
  }
  // The world as the headless runner makes it, but with a window: full-screen
  // ads wait for the player's close button.
  std::unique_ptr<engine::World> world = app::make_world(options, false, std::cerr);
  if (!world) return app::exit_failed;
  GameRun run(*window, *renderer, *world, window_options);
  return run.run();
}

}  // namespace front
