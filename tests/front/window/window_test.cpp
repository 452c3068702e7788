// Drawing into a real OpenGL context, and the game started in its window as
// a player starts it. Needs a display (the test runs under xvfb-run).
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/fixture.h"
#include "front/renderer.h"
#include "front/window.h"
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

}  // namespace
