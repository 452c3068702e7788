#pragma once
// What one frame of the 3D picture holds, gathered from the world without a
// GPU: the camera, the sun and sky, every shown renderer as draw items
// (named models with their parts posed), the point lights (the scene's and
// the game's flashes), particles, and the debug lines. ScenePicture keeps
// what lasts between frames: when each soldier entered its state, the shots
// seen, and short-lived effects (muzzle flashes, sparks, explosion flash and
// smoke).
//
// The active camera is the shown, enabled camera of greatest depth (a
// cutscene's camera sits above the player's); the main camera wins a tie.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "front/meshes.h"
#include "front/models.h"
#include "front/render_math.h"
#include "front/sky_palette.h"
#include "front/soldier_animation.h"
#include "platform/engine/math.h"

namespace engine {
class Camera;
class World;
}  // namespace engine

namespace front {

struct SceneLighting {
  engine::Color sky{0.47f, 0.62f, 0.82f, 1};           // the skybox's colour: the zenith
  engine::Color horizon{0.78f, 0.84f, 0.90f, 1};
  engine::Vector3 light_direction{0.3f, -0.8f, 0.5f};  // where the sunlight travels, unit length
  engine::Color light_color = engine::Color::white();  // colour x intensity
  engine::Color ambient{0.35f, 0.37f, 0.42f, 1};
  float fog_density = 0.0055f;  // per metre
  bool has_sun = false;
};
// The first shown directional light and the scene's sky: the sky its
// skybox's texture names in `skies`, else the skybox material's colour as
// the zenith, else the defaults.
SceneLighting scene_lighting(engine::World& world, const SkyPalette* skies = nullptr);

// The camera the picture is drawn from (see above), or nullptr.
engine::Camera* active_camera(engine::World& world);

struct DrawItem {
  const MeshData* mesh = nullptr;  // lives as long as the program (primitives and models)
  Mat4 model;
  engine::Color color = engine::Color::white();
  Pattern pattern = Pattern::none;
  engine::Vector2 tex_offset{};
  engine::Color emission = engine::Color::clear();
  bool two_sided = false;
  bool casts_shadow = true;
  std::uint64_t object = 0;  // id of the game object drawing it, when there is one
};

struct PointLight {
  engine::Vector3 position;
  engine::Color color;  // x intensity
  float range = 10;
};

struct Billboard {
  engine::Vector3 center;
  float size = 0.2f;
  engine::Color color;
};

struct DebugLine {
  engine::Vector3 a, b;
  engine::Color color;
};

struct SceneView {
  bool has_camera = false;
  engine::Vector3 eye{};
  engine::Quaternion rotation = engine::Quaternion::identity();
  float fov = 60, near_plane = 0.3f, far_plane = 1000;
  SceneLighting lighting;
  std::vector<DrawItem> opaque;
  std::vector<DrawItem> transparent;  // alpha below 1, drawn after the rest
  // The player's weapon and hands in view: drawn last, over everything, so
  // a wall close ahead never cuts into them.
  std::vector<DrawItem> held;
  std::vector<PointLight> lights;     // nearest the camera first, at most kMaxLights
  std::vector<Billboard> particles;
  std::vector<DebugLine> lines;
  int soldiers = 0;  // soldier models drawn
};

inline constexpr size_t kMaxLights = 8;

// The mesh of a primitive kind, made once.
const MeshData& primitive_mesh(engine::PrimitiveMesh kind);

class ScenePicture {
 public:
  void set_skies(SkyPalette skies) { skies_ = std::move(skies); }

  // Gathers the frame. `debug` adds the colliders, the navigation mesh and
  // the soldiers' paths as lines.
  SceneView collect(engine::World& world, bool debug);

  // Names that were asked for but have no model; logged once each.
  const std::set<std::string>& unknown_models() const { return unknown_; }
  // A soldier's state as drawn last frame ("idle", "walk", ...), by object id.
  std::string soldier_state_of(std::uint64_t object_id) const;
  // Game time when a shot of the player's last struck a soldier (-100 before any).
  double last_soldier_hit() const { return last_soldier_hit_; }

 private:
  struct Soldier {
    SoldierState state = SoldierState::idle;
    double state_start = 0;  // game time
  };
  struct Shots {
    int count = -1;  // the weapon's shot count last seen
    double last = -100;  // game time of the last shot
  };
  struct Effect {
    enum Kind { flash, spark, smoke, fireball } kind;
    engine::Vector3 position, velocity;
    double start = 0;
    float lifetime = 1;
    float size = 1;
  };

  void add_renderers(engine::World& world, SceneView& view);
  void add_model(engine::MeshRenderer& renderer, const Model& model, const Mat4& placed, const engine::Color& color,
                 SceneView& view);
  void add_particles(engine::World& world, SceneView& view);
  void watch_shots(engine::World& world);
  void watch_explosions(engine::World& world);
  void add_effects(SceneView& view);
  void add_lights(engine::World& world, SceneView& view);
  void add_debug_lines(engine::World& world, SceneView& view);
  void add_held_weapon(engine::World& world, SceneView& view);
  void spawn_sparks(engine::Vector3 at, int count);

  std::map<std::uint64_t, Soldier> soldiers_;  // by the id of the object drawing the model
  std::map<std::uint64_t, Shots> npc_shots_;   // by the id of the NpcWeapon's object
  std::map<std::uint64_t, int> player_shots_;      // weapon object id -> shots seen
  double last_player_shot_ = -100;
  double last_soldier_hit_ = -100;
  // The held weapon's motion: the eye's last position, the sway.
  engine::Vector3 last_eye_{};
  double last_eye_time_ = -1;
  float walk_ = 0, walk_phase_ = 0, reload_ = 0;
  std::set<std::uint64_t> exploded_;                // explosives seen exploded
  std::vector<Effect> effects_;
  std::set<std::string> unknown_;
  SkyPalette skies_;
  std::uint64_t spark_seed_ = 1;
  double now_ = 0;
};

}  // namespace front
