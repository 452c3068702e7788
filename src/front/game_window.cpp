#include "front/game_window.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <fstream>
#include <iostream>
#include <utility>

#include "app/console.h"
#include "app/headless_runner.h"
#include "content/content.h"
#include "front/ad_overlay.h"
#include "front/canvas_mapping.h"
#include "front/console_window.h"
#include "front/frame_clock.h"
#include "front/hud.h"
#include "front/input.h"
#include "front/level_pictures.h"
#include "front/renderer.h"
#include "front/settings_overlay.h"
#include "front/sound_output.h"
#include "front/ui.h"
#include "front/ui_fonts.h"
#include "front/window.h"
#include "front/window_settings.h"
#include "front/window_tools.h"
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
    std::vector<std::string> font_problems;
    ui_font_ = load_ui_font(content::data_dir() / "front" / "fonts.txt", font_file, font_problems);
    for (const std::string& problem : font_problems) world_.log().warning("Window: font " + problem);
    if (!ui_font_) world_.log().info("Window: no font of data/front/fonts.txt loads; texts use the built-in font");
    std::vector<std::string> palette_problems;
    SpritePalette palette = SpritePalette::load(content::data_dir() / "front" / "sprites.json", palette_problems);
    const SkyPalette skies = SkyPalette::load(content::data_dir() / "front" / "skies.json", palette_problems);
    renderer_.picture().set_skies(skies);
    for (const std::string& problem : palette_problems) world_.log().warning("Window: " + problem);
    painter_.emplace(ui_font_, std::move(palette));
    level_pictures_.make(renderer_, *painter_, skies, content::data_dir() / "levels", world_.log());
    ads_.emplace(ui_font_);
    hud_.emplace(ui_font_);
    world_.service<WindowRequests>();
  }

  // Reads the script to run, if any; false (with the reason on standard
  // error) when it cannot be read.
  bool load_script() {
    if (!options_.script) return true;
    std::ifstream file;
    std::istream* in = &std::cin;
    if (*options_.script != "-") {
      file.open(*options_.script);
      if (!file) {
        std::cerr << "longshot: cannot open the script " << *options_.script << "\n";
        return false;
      }
      in = &file;
      script_console_.set_script_dir(std::filesystem::path(*options_.script).parent_path());
    }
    for (std::string line; std::getline(*in, line);) script_.push_back(line);
    scripting_ = true;
    return true;
  }

  // Runs until the window closes or the game quits; returns the exit code.
  int run() {
    if (!load_script()) return app::exit_failed;
    last_ = SDL_GetPerformanceCounter();
    if (options_.autoplay)
      exit_code_ = app::run_autoplay(world_, script_console_, std::cout, *options_.autoplay,
                                     [this] { return show_autoplay_frame(); });
    while (!options_.autoplay && !closing_ && !world_.quit_requested()) {
      const Uint64 frame_start = SDL_GetPerformanceCounter();
      apply_settings();
      pump_events();
      if (closing_) break;
      if (scripting_) run_script_line();
      else step_world();
      if (world_.quit_requested()) break;
      present();
      wait_for_frame_cap(frame_start, settings_.min_frame_seconds(window_.vsync_in_effect()));
    }
    // Closing the window is the player quitting: quit handlers run and the
    // settings store is flushed.
    world_.quit();
    if (frame_times_.size() > 0)
      world_.log().info("Window: " + std::to_string(displayed_) + " frames, frame time median " +
                        std::to_string(frame_times_.median()) + " ms, 99th percentile " +
                        std::to_string(frame_times_.p99()) + " ms");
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
      const ConsoleKey::Seen console_key = console_key_.see(e);
      // The key that opens the console does not type itself into it.
      if (console_key == ConsoleKey::Seen::typed_by_it) continue;
      ImGui_ImplSDL2_ProcessEvent(&e);
      if (settings_overlay_.handle(e, world_)) continue;  // the key for a binding
      if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) closing_ = true;
      if (e.type == SDL_WINDOWEVENT) focus_.handle(e.window.event, world_, input_);
      if (console_key == ConsoleKey::Seen::toggle) {
        console_.toggle();
        continue;
      }
      const bool keyboard_free = !(console_.open() && io.WantCaptureKeyboard);
      if (e.type == SDL_KEYDOWN && !e.key.repeat && keyboard_free && window_key(e.key.keysym.scancode)) continue;
      const bool mouse_free = !io.WantCaptureMouse;
      input_.handle(e, world_, keyboard_free, mouse_free);
      if (mouse_free) pointer_event(e, map);
    }
  }

  // Read every frame: the settings panel and the console's `pref` change
  // the store, and the window follows.
  void apply_settings() {
    settings_ = WindowSettings::load(world_.prefs());
    settings_.apply(world_, input_);
    window_.apply_display(settings_.fullscreen, settings_.width, settings_.height, settings_.vsync);
    if (settings_.vsync && !window_.vsync_in_effect() && !told_no_vsync_) {
      world_.log().info("Window: the display driver has no vsync; the frame-rate cap holds the frames instead");
      told_no_vsync_ = true;
    }
  }

  WindowRequests& requests() { return world_.service<WindowRequests>(); }

  // The window's own keys; true when the key was one of them.
  bool window_key(SDL_Scancode key) {
    switch (key) {
      case SDL_SCANCODE_F3: requests().stats = !requests().stats; return true;
      case SDL_SCANCODE_F4: requests().debug = !requests().debug; return true;
      case SDL_SCANCODE_F12: {
        const std::filesystem::path folder = world_.options().profile_dir / "screenshots";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        requests().screenshots.push_back(next_screenshot_file(folder));
        return true;
      }
      // Back on a menu panel, pause in a mission; the game does not see an
      // Escape that did either (the main menu's own Escape opens the quit dialog).
      case SDL_SCANCODE_ESCAPE: return !AdOverlay::card_showing(world_) && escape_back(world_);
      default: return false;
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

  // After each step of the autoplay: the window's events and picture, so
  // the run is seen as it plays; false once the window closes.
  bool show_autoplay_frame() {
    std::cout.flush();
    apply_settings();
    pump_events();
    if (closing_ || world_.quit_requested()) return false;
    present();
    wait_for_frame_cap(last_, settings_.min_frame_seconds(window_.vsync_in_effect()));
    last_ = SDL_GetPerformanceCounter();
    return !closing_;
  }

  // One line of the script a displayed frame, so the window shows the run
  // as it goes; blank lines and comments do not wait for a frame.
  void run_script_line() {
    while (next_line_ < script_.size() && !closing_) {
      const std::string& line = script_[next_line_++];
      const std::vector<std::string> answers = script_console_.execute(line);
      bool failed = false;
      for (const std::string& answer : answers) {
        std::cout << answer << '\n';
        failed = failed || app::Console::is_error(answer);
      }
      std::cout.flush();
      if (failed && options_.strict) {
        exit_code_ = app::exit_failed;
        closing_ = true;
      }
      if (script_console_.quit_requested()) closing_ = true;
      const std::string_view trimmed = app::strip_comment(line);
      if (!trimmed.empty()) return;
    }
    if (next_line_ >= script_.size()) finish_after_present_ = true;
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
    renderer_.set_debug_view(requests().debug);
    renderer_.draw(world_, pixels_w, pixels_h);
    draw_overlays();
    ++displayed_;
    take_requested_screenshots(pixels_w, pixels_h);
    take_due_screenshot(pixels_w, pixels_h);
    if (finish_after_present_) closing_ = true;
    window_.swap();
    measure_frame();
    save_frame_times();
  }

  void measure_frame() {
    const Uint64 now = SDL_GetPerformanceCounter();
    if (last_present_ != 0) {
      const double ms =
          static_cast<double>(now - last_present_) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
      frame_times_.add(ms);
      recorded_.add(ms);
    }
    last_present_ = now;
  }

  // `frametimes FILE` writes one line a displayed frame (milliseconds from
  // the frame before), `frametimes clear` starts the record afresh.
  void save_frame_times() {
    WindowRequests& r = requests();
    if (r.clear_frame_times) recorded_ = FrameTimes(kRecordedFrames);
    r.clear_frame_times = false;
    if (!r.frame_times_file) return;
    const std::filesystem::path file = *std::exchange(r.frame_times_file, std::nullopt);
    std::ofstream out(file);
    for (const double ms : recorded_.samples()) out << ms << '\n';
    out.close();
    if (!out) {
      world_.log().error("Window: cannot write the frame times to " + file.string());
      if (options_.strict) exit_code_ = app::exit_failed;
    } else {
      world_.log().info("Window: " + std::to_string(recorded_.size()) + " frame times written to " + file.string() +
                        ", median " + std::to_string(recorded_.median()) + " ms, 99th percentile " +
                        std::to_string(recorded_.p99()) + " ms");
    }
    recorded_ = FrameTimes(kRecordedFrames);
  }

  FrameStats frame_stats() const {
    FrameStats stats;
    stats.frame_ms_median = frame_times_.median();
    stats.frame_ms_p99 = frame_times_.p99();
    stats.draw_calls = renderer_.stats().draw_calls;
    stats.soldiers = renderer_.stats().soldiers;
    subsystem_costs(world_, stats.physics_ms, stats.navigation_ms);
    return stats;
  }

  void draw_overlays() {
    const CanvasMapping map = mapping();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImDrawList& background = *ImGui::GetBackgroundDrawList();
    hud_->draw(world_, map, background, renderer_.picture().last_soldier_hit());
    painter_->draw(world_, map, background, mouse_on_canvas(map));
    // Below the menu panel's sliders, clear of its Back button.
    settings_overlay_.draw(world_, map.window_width() - SettingsOverlay::kWidth - 20, map.window_height() * 0.6f,
                           map.window_height() * 0.4f - 20);
    ads_->draw(world_, map, background);
    if (requests().stats) hud_->draw_stats(frame_stats(), background);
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

  bool save_picture(const std::filesystem::path& file, int pixels_w, int pixels_h) {
    std::string error;
    if (write_screenshot(file, pixels_w, pixels_h, error)) {
      world_.log().info("Window: screenshot written to " + file.string());
      return true;
    }
    world_.log().error("Window: " + error);
    std::cerr << "longshot: " << error << "\n";
    return false;
  }

  // The pictures the console and F12 asked for.
  void take_requested_screenshots(int pixels_w, int pixels_h) {
    std::vector<std::filesystem::path>& files = requests().screenshots;
    for (const std::filesystem::path& file : files)
      if (!save_picture(file, pixels_w, pixels_h) && options_.strict) exit_code_ = app::exit_failed;
    files.clear();
  }

  // The one picture of a screenshot run, then the run ends.
  void take_due_screenshot(int pixels_w, int pixels_h) {
    const std::optional<ScreenshotRequest>& shot = options_.screenshot;
    if (!shot) return;
    const bool due = shot->after_seconds ? world_.time().unscaled_time + 1e-9 >= *shot->after_seconds
                                         : displayed_ >= shot->frame;
    if (!due) return;
    if (!save_picture(shot->file, pixels_w, pixels_h)) exit_code_ = app::exit_failed;
    closing_ = true;
  }

  Window& window_;
  Renderer& renderer_;
  engine::World& world_;
  const GameWindowOptions& options_;
  ImGuiSession imgui_;
  ImFont* ui_font_ = nullptr;
  ConsoleWindow console_;
  ConsoleKey console_key_;
  InputDevices input_;
  WindowFocus focus_;
  UiPointer pointer_;
  std::optional<UiPainter> painter_;
  LevelPictures level_pictures_;
  std::optional<AdOverlay> ads_;
  std::optional<Hud> hud_;
  SoundOutput sound_ = SoundOutput::open(world_, content::data_dir() / "sounds");
  WindowSettings settings_;
  SettingsOverlay settings_overlay_;
  FrameClock clock_;
  FrameTimes frame_times_;
  static constexpr size_t kRecordedFrames = 216'000;  // an hour at 60 frames a second
  FrameTimes recorded_{kRecordedFrames};
  app::Console script_console_{world_};
  std::vector<std::string> script_;
  size_t next_line_ = 0;
  bool scripting_ = false;
  bool finish_after_present_ = false;
  Uint64 last_present_ = 0;

  int exit_code_ = app::exit_ok;
  int displayed_ = 0;
  bool closing_ = false;
  bool told_no_vsync_ = false;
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
  // The autoplay closes no ad: there they close themselves, as headless.
  std::unique_ptr<engine::World> world = app::make_world(options, options.autoplay, std::cerr);
  if (!world) return app::exit_failed;
  GameRun run(*window, *renderer, *world, window_options);
  return run.run();
}

}  // namespace front
