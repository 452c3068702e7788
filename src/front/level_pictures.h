#pragma once
// Pictures of the missions' levels for the mission list's cards. A level
// file (data/levels/NAME.json) is read only for what it draws: its
// renderers' models and primitives, a soldier at each placement of the
// soldier prefab, its sun, torches and sky. It is seen from a fixed camera
// high behind its PlayerPosition. No world is built, so nothing of the game
// runs and the game's state cannot change for a picture.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "front/scene_view.h"
#include "front/sky_palette.h"

namespace engine {
class Log;
}

namespace front {

class Renderer;
class UiPainter;

// The level's picture as a scene to draw; nothing, with the reason in
// `error` (naming the file), for a file that cannot be read or parsed.
std::optional<SceneView> level_view(const std::filesystem::path& file, const SkyPalette& skies, std::string& error);

// The pictures as OpenGL textures, drawn once when the window opens and
// kept while it lives. Needs a current OpenGL context from make() to the
// destructor.
class LevelPictures {
 public:
  static constexpr int kWidth = 276, kHeight = 360;  // pixels: the cards' shape

  LevelPictures() = default;
  LevelPictures(const LevelPictures&) = delete;
  LevelPictures& operator=(const LevelPictures&) = delete;
  ~LevelPictures();

  // Draws the level of every sprite of the painter's palette that names
  // one, and gives the painter the texture. A level that cannot be read is
  // logged, and its cards keep their colour.
  void make(Renderer& renderer, UiPainter& painter, const SkyPalette& skies, const std::filesystem::path& levels_dir,
            engine::Log& log);
  // The texture of a level's picture (kWidth x kHeight, RGBA, bottom row
  // first), or 0 when none was made.
  unsigned texture(std::string_view level) const;

 private:
  std::map<std::string, unsigned, std::less<>> textures_;  // by level name
};

}  // namespace front
