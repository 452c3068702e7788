// The mission cards' level pictures drawn into their textures by a real
// OpenGL context. Needs a display (the test runs under xvfb-run).
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "content/content.h"
#include "front/level_pictures.h"
#include "front/renderer.h"
#include "front/sky_palette.h"
#include "front/sprite_palette.h"
#include "front/ui.h"
#include "front/window.h"
#include "platform/engine/log.h"

namespace fs = std::filesystem;
using namespace front;

namespace {

// Two sprite cards go through one make call, one naming a level that has data and one naming a
// level that has none. The finished texture is then read back from OpenGL and judged by colour
// margins, not against a stored image.
TEST(LevelPictures, EachCardGetsItsLevelsPictureSkyAboveGroundBelowAndAMissingLevelIsLogged) {
  std::string error;
  // The window comes first because the renderer and every gl call below need its context; locals
  // die in reverse order, so it also outlives them.
  std::optional<Window> window = Window::open({}, error);
  ASSERT_TRUE(window) << error;
  std::optional<Renderer> renderer = Renderer::create(error);
  ASSERT_TRUE(renderer) << error;
  std::vector<std::string> problems;
  const fs::path data = content::data_dir();
  const SkyPalette skies = SkyPalette::load(data / "front" / "skies.json", problems);
  UiPainter painter(
      nullptr, SpritePalette::parse(R"({"sprites": {"card": {"level": "mission1"}, "lost": {"level": "mission99"}}})",
                                    "sprites.json", problems));
  // Both the skies and the sprites report into this list, so a level without data is no problem
  // yet at parsing.
  ASSERT_TRUE(problems.empty());
  engine::Log log;
  log.set_echo(false);
  LevelPictures pictures;
  pictures.make(*renderer, painter, skies, data / "levels", log);

  EXPECT_EQ(pictures.texture("mission99"), 0u);
  // Exactly one line: the level that exists must log nothing.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].text.find("no picture of the level for the sprite lost"), std::string::npos);

  const unsigned texture = pictures.texture("mission1");
  ASSERT_NE(texture, 0u);
  std::vector<std::uint8_t> rgba(static_cast<size_t>(LevelPictures::kWidth * LevelPictures::kHeight * 4));
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  const auto pixel = [&](int x, int y_from_top) {
    // OpenGL returns the bottom row first, so y_from_top 0 reads row kHeight - 1, four bytes to a
    // pixel.
    const size_t i = static_cast<size_t>(((LevelPictures::kHeight - 1 - y_from_top) * LevelPictures::kWidth + x) * 4);
    return std::array<int, 3>{rgba[i], rgba[i + 1], rgba[i + 2]};
  };
  const int middle = LevelPictures::kWidth / 2;
  const auto sky = pixel(middle, 4), ground = pixel(middle, LevelPictures::kHeight - 30);
  EXPECT_GT(sky[2], sky[0] + 20) << "a blue sky at the top";
  EXPECT_GT(ground[1], ground[2] + 10) << "the village's grass at the bottom";
  std::set<std::array<int, 3>> colours;
  for (int y = 0; y < LevelPictures::kHeight; y += 7)
    for (int x = 0; x < LevelPictures::kWidth; x += 7) colours.insert(pixel(x, y));
  // Counts distinct exact colours on a grid of every seventh pixel; at least 41 are needed.
  EXPECT_GT(colours.size(), 40u) << "models, not a flat fill";
}

}  // namespace
