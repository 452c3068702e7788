#pragma once
// The 3D picture: the sky, every shown renderer as its primitive or named
// model (soldiers posed from their animators), lit by the sun with a shadow
// map and by up to eight point lights, patterned surfaces, fog, transparent
// effects, particles, and on request the debug lines. What is drawn comes
// from ScenePicture (scene_view.h); this class only talks to OpenGL.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "front/meshes.h"
#include "front/render_math.h"
#include "front/scene_view.h"
#include "front/shaders.h"
#include "platform/engine/math.h"

namespace engine {
class World;
}

namespace front {

struct RenderStats {
  int draw_calls = 0;
  int meshes = 0;     // draw items
  int soldiers = 0;
  int lights = 0;
  int particles = 0;
};

class Renderer {
 public:
  // Side of the sun's shadow map, in texels.
  static constexpr int kShadowMapSize = 2048;

  // Compiles the shaders and makes the shadow map; needs a current OpenGL
  // 3.3 context. Returns nothing and says why in `error` otherwise.
  static std::optional<Renderer> create(std::string& error);
  Renderer(Renderer&& other) noexcept;
  Renderer& operator=(Renderer&&) = delete;
  Renderer(const Renderer&) = delete;
  ~Renderer();

  // Draws the world into the current framebuffer of this size (pixels).
  void draw(engine::World& world, int width, int height);
  // Draws a view gathered elsewhere (a mission card's level picture) into
  // `framebuffer`, at full scale; the window's framebuffer is bound after.
  void draw_view(const SceneView& view, unsigned framebuffer, int width, int height);

  // The share of the window's width and height the 3D picture is drawn at
  // before it is stretched over the window (the UI always gets every
  // pixel). 1 on a GPU. On a software renderer, whose cost grows with the
  // pixels shaded, it follows the graphics quality level: 0.5 at Very Low
  // and Low, 0.75 at Medium and High, 1 above. LONGSHOT_RENDER_SCALE (0.25
  // to 1), or set_render_scale, fixes it instead.
  float render_scale() const { return render_scale_; }
  void set_render_scale(float scale);
  static float software_render_scale(int quality_level);

  // The colliders, navigation mesh and soldiers' paths over the picture.
  void set_debug_view(bool on) { debug_ = on; }
  bool debug_view() const { return debug_; }

  // Draw items of the last frame.
  int drawn_meshes() const { return stats_.meshes; }
  const RenderStats& stats() const { return stats_; }
  const ScenePicture& picture() const { return picture_; }
  ScenePicture& picture() { return picture_; }

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int index_count = 0;
  };
  struct Program {
    unsigned id = 0;
    std::map<std::string, int, std::less<>> locations;
    int at(const char* name);
  };
  // A depth texture and the framebuffer drawing into it.
  struct DepthMap {
    unsigned fbo = 0, texture = 0;
  };
  // Texels of the shadow map, [x0, x1) x [y0, y1); empty when x0 >= x1.
  struct TexelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
  };
  // A shadow caster's look (meshes and matrices) and the frame it last changed.
  struct Caster {
    std::uint64_t hash = 0;
    std::uint64_t changed = 0;
  };

  Renderer() = default;
  void release();
  // The framebuffer the 3D picture goes to: the window's, or the smaller
  // one a render scale below 1 needs (made or resized here).
  unsigned target(int width, int height);
  const GpuMesh& upload(const MeshData& mesh);
  void draw_picture(const SceneView& view, int width, int height);
  Mat4 light_view_projection(const SceneView& view) const;
  void draw_shadows(const SceneView& view, const Mat4& light_vp);
  // Marks which casters moved lately; returns the key of the still ones.
  std::uint64_t sort_casters(const SceneView& view, const Mat4& light_vp);
  bool moving(const DrawItem& item) const;
  void draw_casters(const SceneView& view, const Mat4& light_vp, bool moving_ones, TexelRect* covered);
  TexelRect texel_rect(const DrawItem& item, const Mat4& light_vp);
  void draw_sky(const SceneView& view, float aspect);
  // The opaque items, then `between` (the sky), then the transparent ones.
  void draw_items(const SceneView& view, const Mat4& view_projection, const Mat4& light_vp,
                  const std::function<void()>& between);
  // The lit program for the item: its pattern, and the point lights when
  // one of them reaches it.
  Program& lit_program(const DrawItem& item, const SceneView& view);
  struct Sphere {
    engine::Vector3 centre;
    float radius = 0;
  };
  // A sphere around the placed item.
  Sphere sphere_of(const DrawItem& item);
  // With `program`, that one instead of the item's own.
  void draw_item(const DrawItem& item, const SceneView& view, Program* program = nullptr);
  // The held weapon, over the finished picture.
  void draw_held(const SceneView& view, float aspect);
  const engine::Bounds& bounds_of(const MeshData& mesh);
  void draw_particles(const SceneView& view, const Mat4& view_projection);
  void draw_lines(const SceneView& view, const Mat4& view_projection);

  std::array<Program, 2 * shaders::kLitPatterns> lit_;  // pattern x 2 + point lights
  Program depth_, sky_, particles_, lines_;
  unsigned current_ = 0;  // the program in use while the items are drawn
  std::map<const MeshData*, GpuMesh> meshes_;
  std::map<const MeshData*, engine::Bounds> mesh_bounds_;
  // The sun's shadow map, in two layers: `still_` holds the casters that
  // have not moved for a while and is redrawn only when they or the sun's
  // frame change; each frame `shadow_` gets a copy of it where the moving
  // casters were last frame, and the moving casters drawn over it.
  DepthMap shadow_, still_;
  std::map<std::uint64_t, Caster> casters_;  // by the id of the object drawing them
  std::uint64_t still_key_ = 0;              // of what `still_` holds; 0 for nothing
  TexelRect moved_;                          // covered by moving casters last frame
  std::uint64_t frame_ = 0;
  unsigned ground_texture_ = 0;
  unsigned scaled_fbo_ = 0, scaled_color_ = 0, scaled_depth_ = 0;
  int scaled_width_ = 0, scaled_height_ = 0;
  unsigned target_fbo_ = 0;  // of the frame being drawn
  float render_scale_ = 1;
  bool software_ = false;
  bool scale_fixed_ = false;
  unsigned empty_vao_ = 0;              // the sky's triangle has no vertex data
  unsigned stream_vao_ = 0, stream_vbo_ = 0;  // particles and lines, refilled each frame
  ScenePicture picture_;
  RenderStats stats_;
  bool debug_ = false;
};

}  // namespace front
