// Drawing into a real OpenGL context, and the game started in its window as
// a player starts it. Needs a display (the test runs under xvfb-run).
#include <GL/gl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>

#include <array>
#include <cstdlib>
#include <sys/wait.h>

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
#include "progression/gamemanager.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/rendering.h"

namespace fs = std::filesystem;
using namespace front;

namespace {

struct Registered {
  Registered() { engine::register_engine_types(); }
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
  EXPECT_EQ(left, corner);
  const SceneLighting sky = scene_lighting(*world);
  EXPECT_NEAR(corner[2], sky.sky.b * 255, 2);
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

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

// Runs the game as a player would, with extra environment in front, and
// returns its exit code and standard output.
std::pair<int, std::string> run_game(const std::string& env, const std::string& args, const fs::path& profile) {
  fs::remove_all(profile);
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

  const auto [failed, why] = run_game("", "--strict --script '" + script.string() + ".missing'", out / "script_profile");
  EXPECT_EQ(failed, 2) << why;
}

TEST(GameWindow, WithoutAUsableDisplayItSaysSoAndRunsTheHeadlessDemo) {
  const auto [code, text] = run_game("SDL_VIDEODRIVER=dummy", "", fs::path(FRONT_TEST_OUTPUT_DIR) / "dummy_profile");
  EXPECT_EQ(code, 0) << text;
  EXPECT_NE(text.find("no usable display"), std::string::npos) << text;
  EXPECT_NE(text.find("headless demo"), std::string::npos) << text;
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
