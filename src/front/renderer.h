#pragma once
// A small forward renderer: the sky colour, then every shown MeshRenderer as
// its primitive in its material's main colour, lit by one directional light
// (Lambert) and seen from the main camera. No textures yet.
#include <array>
#include <optional>
#include <string>

#include "front/meshes.h"
#include "front/render_math.h"
#include "platform/engine/math.h"

namespace engine {
class World;
}

namespace front {

// What the renderer takes from the scene; split from the drawing so it can
// be checked without a GPU.
struct SceneLighting {
  engine::Color sky{0.47f, 0.62f, 0.82f, 1};
  engine::Vector3 light_direction{0.3f, -0.8f, 0.5f};  // where the light travels, unit length
  engine::Color light_color = engine::Color::white();  // colour x intensity
  engine::Color ambient{0.35f, 0.37f, 0.42f, 1};
};
// The first shown directional light and the skybox's colour, or defaults.
SceneLighting scene_lighting(engine::World& world);

class Renderer {
 public:
  // Compiles the shader and uploads the primitive meshes; needs a current
  // OpenGL 3.3 context. Returns nothing and says why in `error` otherwise.
  static std::optional<Renderer> create(std::string& error);
  Renderer(Renderer&& other) noexcept;
  Renderer& operator=(Renderer&&) = delete;
  Renderer(const Renderer&) = delete;
  ~Renderer();

  // Draws the world into the current framebuffer of this size (pixels).
  void draw(engine::World& world, int width, int height);

  // Drawn in the last frame.
  int drawn_meshes() const { return drawn_; }

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int index_count = 0;
    bool two_sided = false;
  };
  static constexpr size_t kKinds = 7;  // every PrimitiveMesh

  Renderer() = default;
  void release();

  unsigned program_ = 0;
  int u_mvp_ = -1, u_model_ = -1, u_color_ = -1, u_light_dir_ = -1, u_light_color_ = -1, u_ambient_ = -1,
      u_two_sided_ = -1;
  std::array<GpuMesh, kKinds> meshes_{};
  int drawn_ = 0;
};

}  // namespace front
