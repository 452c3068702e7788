#pragma once
// Rendering models: textures, shaders, materials, lights, renderers and
// cameras as the game sees them, and the Graphics subsystem with the shader
// registry, the scene's skybox and the quality settings. Headless nothing is
// drawn; the window's renderer draws from these.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/value_codecs.h"
#include "platform/engine/world.h"

namespace engine {

// An axis-aligned box in world space.
struct Bounds {
  Vector3 center{};
  Vector3 size{};

  Vector3 extents() const { return size * 0.5f; }
  Vector3 min() const { return center - extents(); }
  Vector3 max() const { return center + extents(); }
  bool contains(Vector3 p) const;
  void encapsulate(Vector3 p);
  static Bounds from_min_max(Vector3 lo, Vector3 hi) { return {(lo + hi) * 0.5f, hi - lo}; }
};

struct Ray {
  Vector3 origin{};
  Vector3 direction{0, 0, 1};  // unit length
  Vector3 point(float distance) const { return origin + direction * distance; }
};

// ---- assets -----------------------------------------------------------------

enum class TextureKind { two_d, cube };
template <>
struct EnumNames<TextureKind> {
  static constexpr const char* type = "TextureKind";
  static constexpr std::array<std::string_view, 2> names{"2d", "cube"};
};

class Texture : public Asset {
 public:
  explicit Texture(std::string name = {}, TextureKind kind = TextureKind::two_d, std::string file = {})
      : Asset(std::move(name)), kind(kind), file(std::move(file)) {}
  TextureKind kind = TextureKind::two_d;
  std::string file;  // under data/, if any (a cube map names its six faces' common stem)
  int width = 0, height = 0;
};

class Shader : public Asset {
 public:
  using Asset::Asset;
};

// Colours, textures and numbers by property name. The main colour is
// "_Color" and the main texture "_MainTex"; any other name becomes a
// property when it is first set.
class Material : public Asset {
 public:
  explicit Material(std::string name = {}, AssetRef<Shader> shader = nullptr)
      : Asset(std::move(name)), shader(std::move(shader)) {}

  AssetRef<Shader> shader;
  Color color = Color::white();  // "_Color"
  AssetRef<Texture> main_texture;  // "_MainTex"
  Vector2 main_texture_offset{};
  Vector2 main_texture_scale{1, 1};

  void set_color(std::string_view property, Color c);
  Color get_color(std::string_view property) const;  // clear (0, 0, 0, 0) when missing
  void set_texture(std::string_view property, AssetRef<Texture> texture);
  AssetRef<Texture> get_texture(std::string_view property) const;
  void set_float(std::string_view property, float v);
  float get_float(std::string_view property) const;  // 0 when missing
  bool has_property(std::string_view property) const;

  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, AssetRef<Texture>, std::less<>>& textures() const { return textures_; }
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }

 private:
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, AssetRef<Texture>, std::less<>> textures_;
  std::map<std::string, float, std::less<>> floats_;
};

// ---- the Graphics subsystem -------------------------------------------------

// Made with world.service<Graphics>().
class Graphics : public Subsystem {
 public:
  static constexpr std::array<std::string_view, 5> kBuiltInShaders{"Standard", "Unlit/Color", "Skybox/Cubemap",
                                                                   "Sprites/Default", "UI/Default"};
  static constexpr std::array<std::string_view, 6> kQualityNames{"Very Low", "Low",       "Medium",
                                                                 "High",     "Very High", "Ultra"};
  static constexpr int kDefaultQualityLevel = 3;
  static constexpr int kDefaultShaderLevel = 50;

  explicit Graphics(World& world);

  // Shaders by name; nullptr when there is none of that name.
  AssetRef<Shader> find_shader(std::string_view name) const;
  // Adds a shader (or returns the one already there).
  AssetRef<Shader> register_shader(std::string_view name);
  bool remove_shader(std::string_view name);
  std::vector<std::string> shader_names() const;

  // The sky of the active scene; it goes with its scene.
  const AssetRef<Material>& skybox() const { return skybox_; }
  void set_skybox(AssetRef<Material> material) { skybox_ = std::move(material); }

  // 0 (Very Low) to 5 (Ultra); other values are clamped with a log line.
  int quality_level() const { return quality_level_; }
  void set_quality_level(int level);
  std::string_view quality_name() const { return kQualityNames[static_cast<size_t>(quality_level_)]; }
  // The device's graphics shader level (50 for a desktop GPU of our kind).
  int graphics_shader_level() const { return shader_level_; }
  void set_graphics_shader_level(int level) { shader_level_ = level; }

  void on_scene_unloading(Scene& scene) override;

 private:
  World& world_;
  std::map<std::string, AssetRef<Shader>, std::less<>> shaders_;
  AssetRef<Material> skybox_;
  int quality_level_ = kDefaultQualityLevel;
  int shader_level_ = kDefaultShaderLevel;
};

// ---- components -------------------------------------------------------------

enum class LightType { directional, point, spot };
template <>
struct EnumNames<LightType> {
  static constexpr const char* type = "LightType";
  static constexpr std::array<std::string_view, 3> names{"directional", "point", "spot"};
};

class Light : public Component {
 public:
  LightType type = LightType::point;
  Color color = Color::white();
  float intensity = 1;
  float range = 10;
  float spot_angle = 30;

  static void describe(TypeBuilder<Light>& t);
};

// Draws something with materials. The scene's materials are shared assets;
// materials() gives the renderer copies of its own on first use (named like
// the original, with " (Instance)"), so changing them changes this renderer
// only. Copies of the object start from the materials the original shows.
class Renderer : public Component {
 public:
  Renderer() = default;
  Renderer(const Renderer& other);

  const std::vector<AssetRef<Material>>& shared_materials() const { return materials_; }
  void set_shared_materials(std::vector<AssetRef<Material>> materials);
  AssetRef<Material> shared_material() const { return materials_.empty() ? nullptr : materials_.front(); }
  void set_shared_material(AssetRef<Material> material);

  // The renderer's own copies, made on first use.
  const std::vector<AssetRef<Material>>& materials();
  // The first own copy; nullptr without materials.
  AssetRef<Material> material();
  bool has_material_instances() const;

  // Where it draws, in world space.
  virtual Bounds bounds() const = 0;

  static void describe(TypeBuilder<Renderer>& t);

 private:
  std::vector<AssetRef<Material>> materials_;
  // The copies this renderer made, slot by slot: a slot is its own while it
  // still holds the copy (scene data or code may put a shared one back).
  std::vector<AssetRef<Material>> instances_;
};

enum class PrimitiveMesh { box, sphere, capsule, cylinder, plane, quad, named };
template <>
struct EnumNames<PrimitiveMesh> {
  static constexpr const char* type = "PrimitiveMesh";
  static constexpr std::array<std::string_view, 7> names{"box",   "sphere", "capsule", "cylinder",
                                                         "plane", "quad",   "named"};
};

class MeshRenderer : public Renderer {
 public:
  PrimitiveMesh mesh = PrimitiveMesh::box;
  // A named mesh of the front end, with its box in the object's space.
  std::string mesh_name;
  Vector3 mesh_center{};
  Vector3 mesh_size{1, 1, 1};

  // The mesh's box in the object's space: the unit primitives (box 1,
  // sphere diameter 1, capsule and cylinder 1 x 2 x 1, plane 10 x 10, quad
  // 1 x 1), or the named mesh's box.
  Bounds local_bounds() const;
  // The local box carried through rotation and scale: the world box that
  // holds its eight corners.
  Bounds bounds() const override;

  static void describe(TypeBuilder<MeshRenderer>& t);
};

// A particle emitter for flames and smoke: particles rise from the object's
// origin, drift apart and die, and are born again. Their motion comes from
// the world's seeded random source and runs on game time, so the bounds vary
// from frame to frame but repeat exactly for the same seed.
class ParticleRenderer : public Renderer {
 public:
  static constexpr int kMaxParticles = 1000;

  int max_particles = 12;
  float lifetime = 0.8f;        // seconds
  float speed = 1.0f;           // rise, metres per second, along the object's up
  float spread = 0.25f;         // sideways drift, metres per second
  float emit_radius = 0.1f;     // birth place around the origin
  float particle_size = 0.25f;  // metres at birth; shrinks to half at death
  bool emitting = true;         // when off, living particles die out and none are born

  struct Particle {
    Vector3 position;  // in the object's space
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
  };
  const std::vector<Particle>& particles() const { return particles_; }

  // The box that holds every living particle; with none, a point at the
  // object's position.
  Bounds bounds() const override;
  void simulate(float dt);

  void on_update() override;
  static void describe(TypeBuilder<ParticleRenderer>& t);

 private:
  Particle spawn();
  std::vector<Particle> particles_;
  bool seeded_ = false;
};

// A perspective camera. Viewport points run from (0, 0) at the bottom left
// to (1, 1) at the top right, with z the distance in front of the camera;
// screen points are the same in pixels.
class Camera : public Component {
 public:
  float field_of_view = 60;  // vertical, degrees
  float near_clip_plane = 0.3f;
  float far_clip_plane = 1000;
  float aspect = 1280.0f / 720.0f;  // width / height
  float depth = 0;                  // cameras with more depth draw later
  int pixel_width = 1280;
  int pixel_height = 720;

  Vector3 viewport_to_world_point(Vector3 viewport) const;
  // z < 0 means the point is behind the camera.
  Vector3 world_to_viewport_point(Vector3 world) const;
  Vector3 world_to_screen_point(Vector3 world) const;
  Vector3 screen_to_viewport_point(Vector3 screen) const;
  // Rays start on the near plane and run away from the camera.
  Ray viewport_point_to_ray(Vector3 viewport) const;
  Ray screen_point_to_ray(Vector3 screen) const;

  // The camera the game looks through: the first shown, enabled camera on
  // an object tagged "MainCamera"; nullptr when there is none.
  static Camera* main(World& world);
  // Every shown, enabled camera, in drawing order (by depth).
  static std::vector<Camera*> shown(World& world);

  static void describe(TypeBuilder<Camera>& t);

 private:
  float half_height_at(float distance) const;
  float safe_aspect() const;
};

}  // namespace engine
