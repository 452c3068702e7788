// Drawing into a real OpenGL context, and the game started in its window as
// a player starts it. Needs a display (the test runs under xvfb-run).
#include <epoxy/gl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>

#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "content/content.h"
#include "engine/fixture.h"
#include "front/canvas_mapping.h"
#include "front/renderer.h"
#include "front/screenshot.h"
#include "front/sprite_palette.h"
#include "front/ui.h"
#include "front/window.h"
#include "platform/engine/animator.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/rendering.h"
#include "platform/engine/scene_data.h"
#include "platform/kit/kit_types.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon_behavior.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/physics/colliders.h"
#include "progression/gamemanager.h"
#include "support/held_rifle.h"
#include "support/text_file.h"

namespace fs = std::filesystem;
using namespace front;

namespace {

struct Registered {
  Registered() {
    engine::register_engine_types();
    engine::register_physics_types();
    kit::register_kit_types();
  }
} registered;

using Pixel = std::array<int, 3>;

Pixel read_pixel(int x, int y_from_top, int height) {
  std::uint8_t rgb[3] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, height - 1 - y_from_top, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  return {rgb[0], rgb[1], rgb[2]};
}

engine::MeshRenderer& add_shape(engine::World& w, const char* name, engine::PrimitiveMesh kind,
                                engine::Vector3 position, engine::Color color) {
  engine::GameObject& o = w.create_object(name);
  o.transform().set_position(position);
  auto& r = o.add_component<engine::MeshRenderer>();
  r.mesh = kind;
  auto material = std::make_shared<engine::Material>(std::string(name) + "_material");
  material->color = color;
  r.set_shared_material(material);
  return r;
}

// A camera at the origin looking along +z, a light shining the same way,
// a red box straight ahead, a green sphere to its right and a hidden box.
TEST(Renderer, DrawsShownPrimitivesInTheirColoursFromTheMainCamera) {
  std::string error;
  std::optional<Window> window = Window::open({}, error);
  ASSERT_TRUE(window) << error;
  std::optional<Renderer> renderer = Renderer::create(error);
  ASSERT_TRUE(renderer) << error;

  auto world = test::make_world([](engine::World& w, engine::Scene&) {
    engine::GameObject& eye = w.create_object("Main Camera");
    eye.set_tag("MainCamera");
    eye.add_component<engine::Camera>().field_of_view = 60;
    w.create_object("Sun").add_component<engine::Light>().type = engine::LightType::directional;
    add_shape(w, "Box", engine::PrimitiveMesh::box, {0, 0, 5}, engine::Color::red());
    add_shape(w, "Ball", engine::PrimitiveMesh::sphere, {2, 0, 5}, engine::Color::green());
    add_shape(w, "Hidden", engine::PrimitiveMesh::box, {-2, 0, 5}, engine::Color::blue()).game_object().set_active(false);
  });
  int width = 0, height = 0;
  window->drawable_size(width, height);
  ASSERT_GT(width, 0);
  renderer->draw(*world, width, height);
  EXPECT_EQ(renderer->drawn_meshes(), 2);

  // Where a point 5 m ahead, x metres to the right, lands on screen.
  const auto screen_x = [&](float x) {
    const float f = 1 / std::tan(30 * engine::mathf::kDeg2Rad);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    return static_cast<int>((f / aspect * x / 5 + 1) / 2 * static_cast<float>(width));
  };
  const Pixel box = read_pixel(width / 2, height / 2, height);
  EXPECT_GT(box[0], 200);
  EXPECT_LT(box[1], 40);
  EXPECT_LT(box[2], 40);
  const Pixel ball = read_pixel(screen_x(2), height / 2, height);
  EXPECT_LT(ball[0], 40);
  EXPECT_GT(ball[1], 150);
  const Pixel left = read_pixel(screen_x(-2), height / 2, height);  // the hidden box is not there
  const Pixel corner = read_pixel(2, 2, height);
  // The sky: the horizon colour along the middle row, bluer towards the top.
  EXPECT_EQ(left, read_pixel(2, height / 2, height));
  EXPECT_GT(corner[2], corner[0]);
}

struct Picture {
  int width = 0, height = 0;
  std::vector<Pixel> pixels;  // rows from the top
  Pixel at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

Picture read_picture(int width, int height) {
  Picture p{width, height, {}};
  std::vector<std::uint8_t> rgb(static_cast<size_t>(width * height * 3));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  flip_rows(rgb, width, height, 3);
  for (size_t i = 0; i < rgb.size(); i += 3) p.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
  return p;
}

// The sun's shadow map keeps the casters that stand still in a layer of
// their own: when one moves, and again once it has stood still long enough
// to rejoin that layer, the picture is the one a new renderer draws (the
// shadow goes with the caster and none is left where it stood).
TEST(Renderer, AMovedCastersShadowGoesWithItAndLeavesNoneBehind) {
  std::string error;
  std::optional<Window> window = Window::open({}, error);
  ASSERT_TRUE(window) << error;
  std::optional<Renderer> renderer = Renderer::create(error);
  ASSERT_TRUE(renderer) << error;
  engine::Transform* crate = nullptr;
  auto world = test::make_world([&](engine::World& w, engine::Scene&) {
    engine::GameObject& eye = w.create_object("Main Camera");
    eye.set_tag("MainCamera");
    eye.add_component<engine::Camera>();
    eye.transform().set_position({0, 8, -8});
    eye.transform().set_rotation(engine::Quaternion::euler(40, 0, 0));
    engine::GameObject& sun = w.create_object("Sun");
    sun.add_component<engine::Light>().type = engine::LightType::directional;
    sun.transform().set_rotation(engine::Quaternion::euler(50, 30, 0));
    add_shape(w, "Ground", engine::PrimitiveMesh::plane, {}, engine::Color::green()).game_object().transform()
        .set_local_scale({4, 1, 4});
    crate = &add_shape(w, "Crate", engine::PrimitiveMesh::box, {0, 0.5f, 0}, engine::Color::white())
                 .game_object()
                 .transform();
  });
  int width = 0, height = 0;
  window->drawable_size(width, height);
  const auto picture = [&](Renderer& r) {
    r.draw(*world, width, height);
    return read_picture(width, height);
  };
  // What a renderer that has drawn nothing before draws.
  const auto fresh_picture = [&] {
    std::string e;
    std::optional<Renderer> fresh = Renderer::create(e);
    EXPECT_TRUE(fresh) << e;
    return fresh ? picture(*fresh) : Picture{};
  };
  for (int i = 0; i < 40; ++i) renderer->draw(*world, width, height);  // the crate joins the still layer
  const Picture standing = picture(*renderer);
  const engine::Vector3 places[] = {{2.5f, 0.5f, 1}, {-2, 0.5f, 2}};
  for (const engine::Vector3& place : places) {
    crate->set_position(place);
    EXPECT_TRUE(picture(*renderer).pixels == fresh_picture().pixels) << "the frame the crate moved to " << place.x;
  }
  for (int i = 0; i < 40; ++i) renderer->draw(*world, width, height);
  const Picture settled = picture(*renderer);
  const Picture expected = fresh_picture();
  EXPECT_TRUE(settled.pixels == expected.pixels) << "once the crate stands still again";
  EXPECT_FALSE(standing.pixels == expected.pixels);
}

Picture load_png(const fs::path& file) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* data = stbi_load(file.string().c_str(), &width, &height, &channels, 3);
  Picture p{width, height, {}};
  if (!data) return p;
  for (int i = 0; i < width * height; ++i) p.pixels.push_back({data[i * 3], data[i * 3 + 1], data[i * 3 + 2]});
  stbi_image_free(data);
  return p;
}

// Share of the pixels in rows [top, bottom) (fractions of the height) that pass `test`.
template <class F>
double share(const Picture& p, double top, double bottom, F test) {
  int hits = 0, all = 0;
  for (int y = static_cast<int>(top * p.height); y < static_cast<int>(bottom * p.height); ++y)
    for (int x = 0; x < p.width; x += 4, ++all)
      if (test(p.at(x, y))) ++hits;
  return all ? static_cast<double>(hits) / all : 0;
}

// A clear or an overcast sky: light, and at least as blue as it is red.
bool sky_coloured(const Pixel& c) { return c[2] > 80 && c[2] + 5 >= c[0]; }
// Grass, earth and sand alike: more green than blue.
bool ground_coloured(const Pixel& c) { return c[1] > c[2] + 10; }

// The picture checks a mission shot must pass: sky above, ground below.
void expect_sky_and_ground(const Picture& p) {
  // Above the HUD's bottom row of buttons, below its top row of figures.
  EXPECT_GT(share(p, 0.2, 0.3, sky_coloured), 0.9) << "the top of the picture is sky";
  EXPECT_GT(share(p, 0.62, 0.75, ground_coloured), 0.75) << "the bottom of the picture is ground";
}

// How many pixels inside box (left, top, right, bottom) clearly differ
// between two pictures of the same size.
int differing(const Picture& a, const Picture& b, const std::array<int, 4>& box) {
  int n = 0;
  for (int y = std::max(box[1], 0); y < std::min(box[3], a.height); ++y)
    for (int x = std::max(box[0], 0); x < std::min(box[2], a.width); ++x) {
      const Pixel p = a.at(x, y), q = b.at(x, y);
      if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 40) ++n;
    }
  return n;
}

const fs::path kRange = fs::path(FRONT_TEST_SOURCE_DIR) / "scenes" / "range.json";

// The firing range of scenes/range.json in a window: every model, three
// soldiers, a torch and smoke. It stands in for mission 1 until the mission
// scene exists; the checks are the ones a mission picture must pass.
class Range : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    std::optional<Window> opened = Window::open({}, error);
    ASSERT_TRUE(opened) << error;
    window.emplace(std::move(*opened));
    std::optional<Renderer> made = Renderer::create(error);
    ASSERT_TRUE(made) << error;
    renderer.emplace(std::move(*made));
    std::string load_error;
    world = test::make_world([&](engine::World& w, engine::Scene& s) {
      engine::add_engine_asset_factories(w);  // the shaders, textures and clips the file names
      engine::load_scene_file(w, s, kRange, &load_error);
    });
    ASSERT_EQ(load_error, "");
    world->run_frames(5);
    window->drawable_size(width, height);
  }
  engine::GameObject& object(const char* name) {
    for (engine::GameObject* o : world->all_objects())
      if (o->name() == name) return *o;
    throw std::runtime_error(std::string("no object ") + name);
  }
  Picture draw() {
    renderer->draw(*world, width, height);
    return read_picture(width, height);
  }
  // Where a soldier's chest is on screen, and a box around it (pixels from the top left).
  std::array<int, 4> chest_box(const char* soldier) {
    engine::Camera* camera = engine::Camera::main(*world);
    camera->pixel_width = width;
    camera->pixel_height = height;
    const engine::Vector3 chest = object(soldier).transform().position() + engine::Vector3{0, 1.2f, 0};
    const engine::Vector3 p = camera->world_to_screen_point(chest);
    const int x = static_cast<int>(p.x), y = height - static_cast<int>(p.y);
    return {x - 12, y - 25, x + 12, y + 25};
  }
  void save(const char* name) {
    std::string error;
    EXPECT_TRUE(write_screenshot(fs::path(FRONT_TEST_OUTPUT_DIR) / name, width, height, error)) << error;
  }

  std::optional<Window> window;
  std::optional<Renderer> renderer;
  std::unique_ptr<engine::World> world;
  int width = 0, height = 0;
};

TEST_F(Range, TheMissionPictureHasSkyGroundAndASoldierWhereTheCameraLooks) {
  const Picture shown = draw();
  save("range.png");
  expect_sky_and_ground(shown);
  EXPECT_GE(renderer->stats().soldiers, 3);
  const std::array<int, 4> box = chest_box("Soldier0");
  object("Soldier0").set_active(false);
  const Picture without = draw();
  EXPECT_GT(differing(shown, without, box), 100) << "the soldier stands out from what is behind him";
}

TEST_F(Range, SoldiersWalkRunAimAndDieFromTheirAnimators) {
  const Picture idle = draw();
  const std::array<int, 4> boxes[] = {chest_box("Soldier0"), chest_box("Soldier1"), chest_box("Soldier2")};
  object("Soldier0").get_component<engine::Animator>()->set_bool("Run", true);
  object("Soldier1").get_component<engine::Animator>()->set_bool("Attacking", true);
  object("Soldier2").get_component<engine::Animator>()->set_bool("Walk", true);
  world->run_frames(20);
  const Picture moving = draw();
  save("soldiers.png");
  for (const auto& box : boxes) EXPECT_GT(differing(idle, moving, box), 20);
}

// The player's rifle in view: low on the right, whole even with a wall a
// hand's width ahead (it is drawn over the scene), and gone through the scope.
TEST_F(Range, TheHeldRifleShowsLowRightOverAWallCloseAheadAndNotThroughTheScope) {
  kit::PlayerBody& body = test::add_player_holding_a_rifle(*world).body;
  const engine::Transform& eye = engine::Camera::main(*world)->game_object().transform();
  auto& wall = world->create_object("Wall").add_component<engine::MeshRenderer>();
  wall.game_object().transform().set_position(eye.position() + eye.forward() * 0.4f);
  wall.game_object().transform().set_rotation(eye.rotation());
  wall.game_object().transform().set_local_scale({4, 4, 0.05f});
  world->run_frames(2);
  const Picture held = draw();
  save("held_rifle.png");
  body.zoomed = true;
  const Picture zoomed = draw();
  const std::array<int, 4> lower_right{width / 2, height / 2, width, height};
  const std::array<int, 4> upper_left{0, 0, width / 2, height / 2};
  EXPECT_GT(differing(held, zoomed, lower_right), width * height / 40) << "the rifle in front of the wall";
  EXPECT_EQ(differing(held, zoomed, upper_left), 0) << "nothing of it up on the left";
}

using test::read_file;

// The whole game, started without --headless, from a fresh profile: after
// 30 frames its window holds the menu.
TEST(GameWindow, StartsInAWindowAndItsScreenshotShowsTheMenu) {
  const fs::path out = fs::path(FRONT_TEST_OUTPUT_DIR);
  const fs::path profile = out / "profile";
  const fs::path shot = out / "menu.png";
  fs::remove_all(profile);
  fs::remove(shot);
  const std::string command = "LONGSHOT_SCREENSHOT='" + shot.string() + "' LONGSHOT_SCREENSHOT_FRAME=30 '" +
                              std::string(LONGSHOT_EXE) + "' --quiet --profile '" + profile.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load(shot.string().c_str(), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr) << "no picture at " << shot;
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  std::set<std::uint32_t> colours;
  for (int i = 0; i < width * height; ++i) {
    const stbi_uc* p = pixels + i * 3;
    colours.insert(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
  }
  stbi_image_free(pixels);
  // Panels, buttons and anti-aliased text, not one flat colour.
  EXPECT_GT(colours.size(), 16u);
  EXPECT_NE(read_file(profile / "longshot.log").find("Window: screenshot written to"), std::string::npos);
}

// Runs the game as a player would, with extra environment in front, on
// `profile` (kept as it is when `fresh` is false, as a restart finds it);
// returns its exit code and its standard output and error.
std::pair<int, std::string> run_game(const std::string& env, const std::string& args, const fs::path& profile,
                                     bool fresh = true) {
  if (fresh) fs::remove_all(profile);
  const fs::path out_file = profile.string() + ".out";
  const std::string command = env + " '" + std::string(LONGSHOT_EXE) + "' --quiet --profile '" + profile.string() +
                              "' " + args + " > '" + out_file.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_file)};
}

TEST(GameWindow, AScriptPlaysIntoTheWindowedGameThroughTheConsole) {
  const fs::path out = fs::path(FRONT_TEST_OUTPUT_DIR);
  const fs::path script = out / "window_script.txt";
  {
    std::ofstream f(script);
    f << "frames 3\npref set-int InvertLook 1\npref get InvertLook\necho replayed\nquit\necho never\n";
  }
  const auto [code, text] = run_game("", "--script '" + script.string() + "'", out / "script_profile");
  EXPECT_EQ(code, 0) << text;
  EXPECT_NE(text.find("InvertLook = 1"), std::string::npos) << text;
  EXPECT_NE(text.find("replayed"), std::string::npos) << text;
  EXPECT_EQ(text.find("never"), std::string::npos) << text;
  EXPECT_EQ(text.find("headless"), std::string::npos) << text;  // it ran in the window

  const auto [failed, why] =
      run_game("", "--strict --script '" + script.string() + ".missing'", out / "script_profile");
  EXPECT_EQ(failed, 2) << why;
}

// With no display named SDL falls back to its offscreen driver by itself;
// SDL_VIDEODRIVER=dummy asks for the dummy one.
TEST(GameWindow, WithoutAUsableDisplayItSaysSoAndRunsTheHeadlessDemo) {
  const struct {
    const char* how;
    const char* env;
  } cases[] = {{"dummy video driver", "SDL_VIDEODRIVER=dummy"},
               {"no display named", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const auto [code, text] = run_game(c.env, "", fs::path(FRONT_TEST_OUTPUT_DIR) / "no_display_profile");
    EXPECT_EQ(code, 0) << text;
    EXPECT_NE(text.find("no usable display"), std::string::npos) << text;
    EXPECT_NE(text.find("running headless"), std::string::npos) << text;
    // The demo script ran to its end and the run said where it ended.
    EXPECT_NE(text.find("== Longshot headless demo"), std::string::npos) << text;
    EXPECT_NE(text.find("summary: scene = 0"), std::string::npos) << text;
  }
}

// Full screen, size and vsync, as SDL reports them back from a real window.
TEST(WindowDisplay, FullScreenSizeAndVsyncReachTheWindow) {
  std::string error;
  std::optional<Window> window = Window::open({}, error);
  if (!window) GTEST_SKIP() << "no window opens (is an X server running?): " << error;
  SDL_Rect screen{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0) << SDL_GetError();
  const struct {
    const char* name;
    bool fullscreen;
    int width, height;
    bool vsync;
  } cases[] = {
      {"a smaller window without vsync", false, 1024, 576, false},
      {"vsync again", false, 1024, 576, true},
      {"full screen covers the screen", true, 1024, 576, true},
      {"back to a window of another size", false, 800, 450, false},
  };
  bool swap_control = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window->apply_display(c.fullscreen, c.width, c.height, c.vsync);
    const int want_w = c.fullscreen ? screen.w : c.width, want_h = c.fullscreen ? screen.h : c.height;
    // The X server answers a resize in its own time: wait for its events.
    int w = 0, h = 0;
    for (int tries = 0; tries < 100; ++tries) {
      SDL_PumpEvents();
      window->window_size(w, h);
      if (w == want_w && h == want_h) break;
      SDL_Delay(10);
    }
    EXPECT_EQ(w, want_w);
    EXPECT_EQ(h, want_h);
    const Uint32 flags = SDL_GetWindowFlags(window->handle());
    EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP, c.fullscreen);
    // What the window says of vsync is what the driver took: the frame-rate
    // cap holds whenever the display does not wait.
    EXPECT_EQ(window->vsync_in_effect(), SDL_GL_GetSwapInterval() != 0);
    if (!c.vsync) EXPECT_FALSE(window->vsync_in_effect());
    else swap_control = swap_control && window->vsync_in_effect();
  }
  if (!swap_control) GTEST_SKIP() << "this OpenGL driver has no vsync (Mesa under Xvfb): vsync on was not seen";
}

// The display settings a player chose come back with the game: a first run
// stores them through the console, the next run opens its window so.
TEST(GameWindow, TheChosenWindowSizeAndFullScreenComeBackAfterARestart) {
  const fs::path out = fs::path(FRONT_TEST_OUTPUT_DIR) / "restart";
  fs::remove_all(out);
  fs::create_directories(out);
  const fs::path profile = out / "profile";
  const struct {
    const char* prefs;
    int width, height;
  } cases[] = {
      {"pref set-int ResolutionWidth 1024\npref set-int ResolutionHeight 576\npref set-int VSync 0\n", 1024, 576},
      {"pref set-int Fullscreen 1\n", 1280, 720},  // the whole virtual screen
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefs);
    const fs::path script = out / ("prefs" + std::to_string(run) + ".txt");
    std::ofstream(script) << c.prefs << "quit\n";
    const auto [set_code, set_text] = run_game("", "--strict --script '" + script.string() + "'", profile, false);
    ASSERT_EQ(set_code, 0) << set_text;
    const fs::path shot = out / ("shot" + std::to_string(run++) + ".png");
    const auto [code, text] =
        run_game("LONGSHOT_SCREENSHOT='" + shot.string() + "' LONGSHOT_SCREENSHOT_FRAME=30", "", profile, false);
    ASSERT_EQ(code, 0) << text;
    const Picture picture = load_png(shot);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
  }
}

// The game in its window driven by a console script, as CI runs it: the
// menu, the shop and a mission picture, each one a real picture and each
// different from the others, and a soldier in the mission where the camera looks.
TEST(GameWindow, AScriptTakesPicturesOfTheMenuTheShopAndAMissionWithASoldierInView) {
  const fs::path out = fs::path(FRONT_TEST_OUTPUT_DIR) / "pictures";
  fs::remove_all(out);
  fs::create_directories(out);
  const fs::path script = out / "pictures.txt";
  {
    std::ofstream s(script);
    s << "frames 30\nscreenshot " << (out / "menu.png").string() << "\n"
      << "click Canvas/Claimpanel/CloseButton\nclick Canvas/MainMenu/ShopButton\nframes 10\n"
      << "screenshot " << (out / "shop.png").string() << "\n"
      // Mission 1 (the profile's "LevelLoad" starts at 1), past its briefing.
      << "load 1\nframes 5\nclick Canvas/CutScenePanel/SkipButton\nframes 20\n"
      << "screenshot " << (out / "mission.png").string() << "\n"
      // Ten metres in front of the guard who stands watch by the west houses,
      // looking at him; then the same view with him taken out of it.
      << "transform Player position -40.5 0.1 26\ntransform Player forward 0.9 0 10.2\nframes 3\n"
      << "screenshot " << (out / "guard.png").string() << "\n"
      << "transform Levels/Mission1/Soldiers/Soldier4 position -39.6 -50 36.2\nframes 3\n"
      << "screenshot " << (out / "no_guard.png").string() << "\n"
      // The frame times of the next four displayed frames.
      << "frametimes clear\nframes 1\nframes 1\nframes 1\nframes 1\nframetimes " << (out / "times.txt").string()
      << "\n";
  }
  const std::string command = "'" + std::string(LONGSHOT_EXE) + "' --quiet --strict --profile '" +
                              (out / "profile").string() + "' --script '" + script.string() + "' > '" +
                              (out / "answers.txt").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << read_file(out / "answers.txt");
  std::vector<Picture> shots;
  for (const char* name : {"menu.png", "shop.png", "mission.png"}) {
    SCOPED_TRACE(name);
    shots.push_back(load_png(out / name));
    ASSERT_EQ(shots.back().width, 1280);
    std::set<Pixel> colours(shots.back().pixels.begin(), shots.back().pixels.end());
    EXPECT_GT(colours.size(), 16u) << "not blank";
  }
  EXPECT_NE(shots[0].pixels, shots[1].pixels);
  EXPECT_NE(shots[1].pixels, shots[2].pixels);
  EXPECT_NE(shots[0].pixels, shots[2].pixels);
  expect_sky_and_ground(shots[2]);
  // A soldier where the camera looks: the middle of the picture changes when he is taken away.
  const Picture guard = load_png(out / "guard.png"), no_guard = load_png(out / "no_guard.png");
  const int mid_x = guard.width / 2, mid_y = guard.height / 2;
  EXPECT_GT(differing(guard, no_guard, {mid_x - 80, mid_y - 160, mid_x + 80, mid_y + 160}), 400)
      << "the guard stands out where the camera looks";
  std::ifstream times(out / "times.txt");
  std::vector<double> ms;
  for (double t = 0; times >> t;) ms.push_back(t);
  EXPECT_EQ(ms.size(), 5u);  // the four frames after the one that cleared the record, and the one that wrote it
  for (double t : ms) EXPECT_GT(t, 0);
}

// The real menu scene drawn as the window draws it: the world, then the UI
// over it.
class MenuPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window.emplace(Window::open({}, error));
    ASSERT_TRUE(*window) << error;
    renderer.emplace(Renderer::create(error));
    ASSERT_TRUE(*renderer) << error;
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().Fonts->AddFontDefault();
    ImGui_ImplSDL2_InitForOpenGL((*window)->handle(), (*window)->gl_context());
    ImGui_ImplOpenGL3_Init("#version 330");
    world = std::make_unique<engine::World>();
    world->log().set_echo(false);
    content::install(*world);
    ASSERT_TRUE(world->scenes().load_now(0));
    world->prefs().set_int("FirstTime", 1);
    world->step();
  }
  void TearDown() override {
    world.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  // Draws one frame and keeps it in `picture` (written to NAME.png too).
  void draw(const std::string& name) {
    (*window)->drawable_size(width, height);
    (*renderer)->draw(*world, width, height);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    std::vector<std::string> problems;
    const UiPainter painter(nullptr, SpritePalette::load(content::data_dir() / "front" / "sprites.json", problems));
    painter.draw(*world, CanvasMapping(static_cast<float>(width), static_cast<float>(height)),
                 *ImGui::GetBackgroundDrawList(), std::nullopt);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    picture.assign(static_cast<size_t>(width * height * 3), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, picture.data());
    std::string error;
    EXPECT_TRUE(write_screenshot(fs::path(FRONT_TEST_OUTPUT_DIR) / (name + ".png"), width, height, error)) << error;
  }
  // Pixels that differ from `other` inside a canvas box.
  int changed_pixels(const std::vector<std::uint8_t>& other, const engine::UiBox& box) const {
    const WindowRect r = CanvasMapping(static_cast<float>(width), static_cast<float>(height)).to_window(box);
    int changed = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
        const size_t i = static_cast<size_t>(((height - 1 - y) * width + x) * 3);
        changed += picture[i] != other[i] || picture[i + 1] != other[i + 1] || picture[i + 2] != other[i + 2];
      }
    return changed;
  }
  engine::UiBox box(const std::string& path) {
    return world->find_object(path)->get_component<engine::UiRect>()->canvas_box();
  }

  // Made once each; a std::optional of them cannot be assigned.
  std::optional<std::optional<Window>> window;
  std::optional<std::optional<Renderer>> renderer;
  std::unique_ptr<engine::World> world;
  int width = 0, height = 0;
  std::vector<std::uint8_t> picture;
};

// The shop's weapon stands between its browse arrows, in front of the
// shop's background: hiding the shown weapon changes the picture there.
TEST_F(MenuPicture, TheShopShowsItsWeaponBetweenTheArrows) {
  progression::Gamemanager& gm = progression::Gamemanager::Instance();
  gm.Shop();
  world->step();
  draw("shop");
  const std::vector<std::uint8_t> with_weapon = picture;
  gm.Guns[static_cast<size_t>(gm.currentGun)]->set_active(false);
  draw("shop_without_weapon");
  const engine::UiBox prev = box("Canvas/GunSelectionPanel/PrevButton");
  const engine::UiBox next = box("Canvas/GunSelectionPanel/NextButton");
  const engine::UiBox between{prev.x + prev.width, prev.y - 100, next.x - (prev.x + prev.width), prev.height + 200};
  EXPECT_GT(changed_pixels(with_weapon, between), 500) << "the weapon is not seen between the arrows";
  EXPECT_EQ(changed_pixels(with_weapon, box("Canvas/GunSelectionPanel/AccuracyBar")), 0);
}

// The mission list at either end of its scrollbar: four entries in view.
TEST_F(MenuPicture, TheMissionListScrollsToItsLastEntries) {
  progression::Gamemanager& gm = progression::Gamemanager::Instance();
  gm.Play();
  world->step();
  draw("missions_first");
  const std::vector<std::uint8_t> first = picture;
  gm.levelScrollbar->set_value(1);
  world->step();
  draw("missions_last");
  EXPECT_GT(changed_pixels(first, box("Canvas/LevelSelection/EntriesView")), 10000);
}

}  // namespace
