/*
 * Turns the world into a SceneView, a plain description of one picture: draw items, particles,
 * lights and lines. ScenePicture::collect drives it: it takes the time into now_, reads lighting
 * and camera, looks for new shots and explosions by comparing the world with what it remembers,
 * then fills the view. Between calls the ScenePicture keeps soldier states, running effects and
 * the held weapon's sway, mostly keyed by object id or aged against now_. Everything is measured
 * in the world's time, so effects stand still while that does.
 */
#include "front/scene_view.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "front/view_model.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rendering.h"
#include "platform/engine/world.h"
#include "platform/kit/character_damage.h"
#include "platform/kit/explosive_object.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon_behavior.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/navigation/nav_agent.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"

// Index: lighting and camera | renderers and models | particles | shots and
// explosions | effects and lights | debug lines.

namespace front {

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;

constexpr float kGravity = 9.81f;
constexpr Color kFlashColor{1.0f, 0.78f, 0.4f, 1};
constexpr Color kSparkColor{1.0f, 0.85f, 0.45f, 1};
constexpr Color kSmokeColor{0.32f, 0.31f, 0.30f, 1};
constexpr Color kFireballColor{1.0f, 0.42f, 0.08f, 1};

// The object itself, or the nearest parent, carrying a component of type T.
template <class T>
T* nearest(engine::GameObject* object) {
  // A null start gives null, and so does running out of parents.
  for (; object; object = object->transform().parent() ? &object->transform().parent()->game_object() : nullptr)
    if (T* t = object->get_component<T>()) return t;
  return nullptr;
}

// Alpha is left alone: this changes brightness, and opacity has to be set apart.
Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// A small deterministic generator for effect particles (never the world's:
// drawing must not change the game's random sequence).
float next_random(std::uint64_t& state) {
  // The multiplication wraps at 64 bits by design. The result takes the top 24 bits, since the low
  // bits of such a generator repeat soon; 24 bits also fit a float exactly. Both 0 and 1 can come
  // out.
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<float>((state >> 40) & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// Turns a part about its joint instead of the model's origin. Read right to left: the pivot moves
// to the origin, the rotation is applied, the pivot moves back, so a point on the pivot stays
// where it was.
Mat4 bone_matrix(const ModelPart& part, const SoldierPose& pose) {
  const Quaternion q = pose.rotation[static_cast<size_t>(part.bone)];
  return Mat4::translation(part.pivot) * Mat4::rotation(q) * Mat4::translation(-part.pivot);
}

}  // namespace

// ---- lighting and camera ----------------------------------------------------

SceneLighting scene_lighting(engine::World& world, const SkyPalette* skies) {
  SceneLighting out;
  const engine::Graphics* graphics = world.subsystem<engine::Graphics>();
  const auto& material = graphics ? graphics->skybox() : nullptr;
  const auto texture = material ? material->get_texture("_Tex") : nullptr;
  // The palette and the sky texture are both needed for a lookup. Without a match, ambient and fog
  // density keep their defaults and the horizon is the sky colour moved 55% toward a pale white: a
  // red of 0.2 becomes 0.2 + 0.55 * 0.72 = 0.596.
  if (const Sky* sky = skies && texture ? skies->find(texture->name()) : nullptr) {
    out.sky = sky->zenith;
    out.horizon = sky->horizon;
    out.ambient = sky->ambient;
    out.fog_density = sky->fog;
  } else {
    if (material) out.sky = material->color;
    out.horizon = Color::lerp(out.sky, Color{0.92f, 0.92f, 0.9f, 1}, 0.55f);
  }
  for (engine::Light* light : world.find_components<engine::Light>()) {
    // The first enabled directional light becomes the sun and the loop stops there; further ones
    // add nothing, as add_lights skips directional lights too.
    if (light->type != engine::LightType::directional || !light->is_active_and_enabled()) continue;
    const Vector3 dir = light->game_object().transform().forward().normalized();
    if (dir.sqr_length() > 0) out.light_direction = dir;
    out.light_color = {light->color.r * light->intensity, light->color.g * light->intensity,
                       light->color.b * light->intensity, 1};
    out.has_sun = true;
    break;
  }
  return out;
}

engine::Camera* active_camera(engine::World& world) {
  const std::vector<engine::Camera*> cameras = engine::Camera::shown(world);
  if (cameras.empty()) return nullptr;
  // The last shown camera counts as the top one. The main camera is preferred only when its depth
  // equals the top's exactly, so a camera layered above it still wins.
  engine::Camera* top = cameras.back();
  engine::Camera* main = engine::Camera::main(world);
  if (main && main->is_active_and_enabled() && main->depth == top->depth) return main;
  return top;
}

const MeshData& primitive_mesh(engine::PrimitiveMesh kind) {
  // Built once, on the first call, and kept until the program ends: draw items hold pointers into
  // this table. The enum value is the index and is not checked, so a new primitive also needs a
  // larger array.
  static const std::array<MeshData, 7> meshes = [] {
    std::array<MeshData, 7> out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = make_primitive_mesh(static_cast<engine::PrimitiveMesh>(i));
    return out;
  }();
  return meshes[static_cast<size_t>(kind)];
}

SceneView ScenePicture::collect(engine::World& world, bool debug) {
  SceneView view;
  // Must come first: all the steps below that age or start something read now_.
  now_ = world.time().time;
  view.lighting = scene_lighting(world, &skies_);
  if (engine::Camera* camera = active_camera(world)) {
    const engine::Transform& t = camera->game_object().transform();
    view.has_camera = true;
    view.eye = t.position();
    view.rotation = t.rotation();
    view.fov = camera->field_of_view;
    view.near_plane = camera->near_clip_plane;
    view.far_plane = camera->far_clip_plane;
  }
  // The watchers run before their readers: add_renderers picks the fire pose from npc_shots_,
  // add_held_weapon takes kick and flash from last_player_shot_, and add_effects shows what was
  // spawned. In another order these would lag by a picture. add_lights comes after add_effects
  // because it sorts and cuts the list that the flashes join.
  watch_shots(world);
  watch_explosions(world);
  add_renderers(world, view);
  add_held_weapon(world, view);
  add_particles(world, view);
  add_effects(view);
  add_lights(world, view);
  if (debug) add_debug_lines(world, view);
  return view;
}

std::string ScenePicture::soldier_state_of(std::uint64_t id) const {
  // Answers from the latest collect. An id that was not drawn as a jointed model then has no entry
  // and gives an empty string.
  const auto it = soldiers_.find(id);
  return it == soldiers_.end() ? std::string() : std::string(state_name(it->second.state));
}

// ---- renderers and models ---------------------------------------------------

void ScenePicture::add_renderers(engine::World& world, SceneView& view) {
  std::set<std::uint64_t> seen_soldiers;
  for (engine::MeshRenderer* renderer : world.find_components<engine::MeshRenderer>()) {
    if (!renderer->is_active_and_enabled()) continue;
    // The shared slot, not materials(): drawing must not make copies.
    const auto material = renderer->shared_material();
    const Color color = material ? material->color : Color::white();
    const Mat4 placed = Mat4::local_to_world(renderer->game_object().transform());

    if (renderer->mesh == engine::PrimitiveMesh::named) {
      // A dead body has no model of its own: it borrows the soldier's, and add_model checks the
      // mesh name again to force the dead state.
      const bool dead_body = renderer->mesh_name == "soldier_dead";
      if (const Model* model = find_model(dead_body ? "soldier" : renderer->mesh_name)) {
        if (model->jointed) seen_soldiers.insert(renderer->game_object().id());
        add_model(*renderer, *model, placed, color, view);
        continue;
      }
      // The insert succeeds only the first time a name turns up, so each missing model is logged
      // once and not at every picture.
      if (unknown_.insert(renderer->mesh_name).second)
        world.log().warning("Window: no model named \"" + renderer->mesh_name + "\" (MeshRenderer on " +
                            renderer->game_object().name() + "); drawn as its box");
      const engine::Bounds box = renderer->local_bounds();
      DrawItem item{&primitive_mesh(engine::PrimitiveMesh::box),
                    placed * Mat4::translation(box.center) * Mat4::scale(box.size), color};
      item.object = renderer->game_object().id();
      (color.a < 1 ? view.transparent : view.opaque).push_back(item);
      continue;
    }
    const MeshData& mesh = primitive_mesh(renderer->mesh);
    DrawItem item{&mesh, placed, color};
    item.object = renderer->game_object().id();
    item.two_sided = mesh.two_sided;
    // A plane is the ground in practice: it gets the ground's pattern.
    if (renderer->mesh == engine::PrimitiveMesh::plane) item.pattern = Pattern::ground;
    if (material) item.tex_offset = material->main_texture_offset;
    (color.a < 1 ? view.transparent : view.opaque).push_back(item);
  }
  // Forgets soldiers not drawn this time, so one that is shown again starts its state's clock
  // afresh and the map does not grow with objects long gone.
  std::erase_if(soldiers_, [&](const auto& entry) { return !seen_soldiers.contains(entry.first); });
}

void ScenePicture::add_model(engine::MeshRenderer& renderer, const Model& model, const Mat4& placed,
                             const Color& color, SceneView& view) {
  const engine::Bounds& box = model.box;
  const Vector3 size = renderer.mesh_size;
  // Stretches the model to the renderer's mesh_size on each axis: a box 2 high with a wanted
  // height of 1.8 gets 0.9. An axis without thickness keeps 1, which avoids a division by zero.
  const Vector3 fit_scale{box.size.x > 0 ? size.x / box.size.x : 1, box.size.y > 0 ? size.y / box.size.y : 1,
                          box.size.z > 0 ? size.z / box.size.z : 1};
  // Read right to left: the model's box is centred on the origin, scaled there, moved to
  // mesh_center and then placed in the world. Scaling before centring would shift a model whose
  // box is off the origin.
  const Mat4 fitted = placed * Mat4::translation(renderer.mesh_center) * Mat4::scale(fit_scale) *
                      Mat4::translation(-box.center);
  const auto material = renderer.shared_material();
  const engine::Vector2 offset = material ? material->main_texture_offset : engine::Vector2{};

  SoldierPose pose;
  if (model.jointed) {
    engine::GameObject* object = &renderer.game_object();
    // Creates the entry for a soldier seen for the first time. A state_start of 0 means that no
    // state has begun yet.
    Soldier& s = soldiers_[object->id()];
    const auto* damage = nearest<kit::CharacterDamage>(object);
    const bool dead = renderer.mesh_name == "soldier_dead" || (damage && damage->dead);
    const engine::Animator* animator = nearest<engine::Animator>(object);
    const auto* weapon = nearest<kit::NpcWeapon>(object);
    // Shots are filed under the object carrying the NpcWeapon, which may be a parent of the one
    // being drawn. With no entry, the last shot is put at -100, long enough ago to count as none.
    const auto shots = weapon ? npc_shots_.find(weapon->game_object().id()) : npc_shots_.end();
    const double last_shot = shots != npc_shots_.end() ? shots->second.last : -100;
    const SoldierState state = soldier_state(animator, dead, static_cast<float>(now_ - last_shot));
    if (state != s.state || s.state_start == 0) {
      // The fire pose is part of aiming: it does not restart the aim's clock.
      const bool aim_fire = (state == SoldierState::fire || state == SoldierState::aim) &&
                            (s.state == SoldierState::fire || s.state == SoldierState::aim);
      // A start at time 0 is stored as a millionth of a second, since 0 would read as not begun
      // and restart the clock later.
      if (!aim_fire || s.state_start == 0) s.state_start = now_ > 0 ? now_ : 1e-6;
      s.state = state;
    }
    const float speed = animator ? animator->speed : 1;
    // Firing is timed from the shot itself, so a new shot replays the recoil although the state
    // stays the same; other states are timed from their start.
    const float state_seconds =
        state == SoldierState::fire ? static_cast<float>(now_ - last_shot) : static_cast<float>(now_ - s.state_start);
    // Each soldier's cycle starts at its own phase so a squad does not march in step.
    const float phase = static_cast<float>(object->id() % 7) * 0.37f;
    pose = soldier_pose(state, static_cast<float>(now_) * speed + phase, state_seconds);
    ++view.soldiers;
  }
  const Mat4 root = Mat4::translation(pose.offset) * Mat4::rotation(pose.rotation[0]);
  // Found in a pass of its own because the parts may come in any order, and the head, arms and
  // weapon need the torso's matrix before they can be placed.
  Mat4 torso;
  for (const ModelPart& part : model.parts)
    if (part.bone == Bone::torso) torso = bone_matrix(part, pose);
  for (const ModelPart& part : model.parts) {
    Mat4 local = root;
    // Pivots are given in the unposed model, so a part turns about its own joint first and its
    // parents' turns follow. The legs hang from the root, not the torso, and stay put when the
    // upper body leans.
    switch (part.bone) {
      case Bone::root: break;
      case Bone::torso: local = root * torso; break;
      case Bone::head:
      case Bone::arm_left:
      case Bone::arm_right:
      case Bone::weapon: local = root * torso * bone_matrix(part, pose); break;
      case Bone::leg_left:
      case Bone::leg_right: local = root * bone_matrix(part, pose); break;
    }
    // The item points at the model's own mesh, so the models must outlive the view.
    DrawItem item{&part.mesh, fitted * local, color, model.pattern, offset};
    item.object = renderer.game_object().id();
    item.casts_shadow = model.pattern != Pattern::ground;  // the ground takes shadows, casts none
    (color.a < 1 ? view.transparent : view.opaque).push_back(item);
  }
}

// The player's weapon in view (see view_model.h): only for a weapon the
// scene gives no model of its own, and not through the scope, where the
// scope's picture takes its place.
void ScenePicture::add_held_weapon(engine::World& world, SceneView& view) {
  const auto* body = world.find_component<kit::PlayerBody>();
  const auto* inventory = world.find_component<kit::WeaponInventory>();
  const kit::WeaponBehavior* weapon = inventory ? inventory->CurrentWeaponBehavior() : nullptr;
  // The sway follows the eye over the ground, whatever moves it.
  const float dt = last_eye_time_ >= 0 ? static_cast<float>(now_ - last_eye_time_) : 0;
  const Vector3 moved = view.eye - last_eye_;
  const float step = std::sqrt(moved.x * moved.x + moved.z * moved.z);
  last_eye_ = view.eye;
  last_eye_time_ = now_;
  // Leaves out a stopped clock, which would divide by zero, a clock that went back, and long gaps,
  // where the distance moved says little about walking. This runs before the early returns so that
  // the sway is up to date when the weapon reappears.
  if (dt > 0 && dt < 0.25f) {
    constexpr float kWalkSpeed = 4;  // metres per second: the full sway
    // Closes a share of the gap to the target. At 2 m/s the target is 0.5, and a step of 1/60 s
    // closes 8/60, about 13%, of what is left. The cap at 1 prevents overshooting on slow frames.
    walk_ += (std::min(step / dt / kWalkSpeed, 1.0f) - walk_) * std::min(dt * 8, 1.0f);
    walk_phase_ = std::fmod(walk_phase_ + step * kViewSwayPerMetre, 2 * engine::mathf::kPi);
    reload_ += ((weapon && weapon->reloading ? 1.0f : 0.0f) - reload_) * std::min(dt * 10, 1.0f);
  }
  // The inventory needs no check of its own: a weapon can only have come from it.
  if (!view.has_camera || !body || !weapon || body->zoomed || body->dead || inventory->switching) return;
  if (!weapon->is_active_and_enabled()) return;
  if (!weapon->game_object().get_components_in_children<engine::MeshRenderer>().empty()) return;
  // The shop's model of the weapon, found by its object's name ("Viper" is
  // "weapon_viper"), else the plain rifle.
  std::string name = "weapon_" + weapon->game_object().name();
  // Taken as unsigned char because tolower is undefined for negative values other than EOF, which
  // a plain char may hold.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  const Model* model = find_model(name);
  if (!model) model = find_model("rifle");
  const float since = static_cast<float>(now_ - last_player_shot_);
  ViewModelMotion motion{walk_, walk_phase_, view_kick(since), reload_, static_cast<float>(now_)};
  const Mat4 held = Mat4::translation(view.eye) * Mat4::rotation(view.rotation) * view_model_pose(motion);
  // The flash warms the metal for a moment; the scene's lights do the rest.
  const float flash = since >= 0 && since < 0.06f ? 1 - since / 0.06f : 0;
  const auto hold = [&](const MeshData& mesh, const Mat4& placed, Color color, Color glow) {
    DrawItem item{&mesh, placed, color};
    item.emission = glow;
    item.casts_shadow = false;
    view.held.push_back(item);
  };
  const Color warm = scaled(kFlashColor, 0.12f * flash);
  for (const ModelPart& part : model->parts) hold(part.mesh, held, Color::white(), warm);
  hold(view_model_hands(*model), held, Color::white(), warm);
  if (flash > 0) {  // the flame at the muzzle, glowing on its own
    const Vector3 muzzle = muzzle_of(*model) + Vector3{0, 0, 0.05f};
    // Longest along the barrel's axis and shrinking with the flash: the factor runs from 1.6 at
    // the shot down to 0.6. The black colour below leaves only the glow, so the flame does not
    // depend on the scene's lights.
    const Mat4 star = held * Mat4::translation(muzzle) * Mat4::scale(Vector3{0.05f, 0.05f, 0.11f} * (0.6f + flash));
    hold(primitive_mesh(engine::PrimitiveMesh::sphere), star, Color::black(), scaled(kFlashColor, 1.6f));
  }
}

// ---- particles --------------------------------------------------------------

void ScenePicture::add_particles(engine::World& world, SceneView& view) {
  for (engine::ParticleRenderer* emitter : world.find_components<engine::ParticleRenderer>()) {
    if (!emitter->is_active_and_enabled()) continue;
    const auto material = emitter->shared_material();
    const Color color = material ? material->color : Color{0.9f, 0.6f, 0.25f, 1};
    const Mat4 placed = Mat4::local_to_world(emitter->game_object().transform());
    for (const engine::ParticleRenderer::Particle& p : emitter->particles()) {
      // A particle without a lifetime counts as finished and gets alpha 0. Halfway through its
      // life an opaque one has alpha 0.425 and three quarters of its size.
      const float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1;
      Color c = color;
      c.a = color.a * (1 - life) * 0.85f;
      view.particles.push_back({placed.transform_point(p.position), emitter->particle_size * (1 - 0.5f * life), c});
    }
  }
}

// ---- shots and explosions ---------------------------------------------------

void ScenePicture::spawn_sparks(Vector3 at, int count) {
  for (int i = 0; i < count; ++i) {
    // Sideways speeds fall in -1 to 1 and the upward one in 0.3 to 1.8, so after the factor 3.5 a
    // spark always starts upward, at 1.05 to 6.3 m/s.
    const Vector3 v{next_random(spark_seed_) * 2 - 1, next_random(spark_seed_) * 1.5f + 0.3f,
                    next_random(spark_seed_) * 2 - 1};
    effects_.push_back({Effect::spark, at, v * 3.5f, now_, 0.25f + 0.2f * next_random(spark_seed_), 0.06f});
  }
}

void ScenePicture::watch_shots(engine::World& world) {
  // The soldiers' weapons: the fire pose and a flash at the muzzle.
  std::set<std::uint64_t> seen;
  for (kit::NpcWeapon* weapon : world.find_components<kit::NpcWeapon>()) {
    engine::GameObject& owner = weapon->game_object();
    seen.insert(owner.id());
    Shots& s = npc_shots_[owner.id()];
    // A weapon's first look only records its count, so shots fired earlier raise no flash. Several
    // shots between two pictures make one flash.
    if (s.count >= 0 && weapon->shotsFired > s.count) {
      s.last = now_;
      const engine::Transform& t = owner.transform();
      // Without a muzzle transform the flash sits at 85% of muzzleHeight, 0.75 ahead of the owner.
      const Vector3 muzzle = weapon->muzzle ? weapon->muzzle->position()
                                            : t.position() + Vector3{0, weapon->muzzleHeight * 0.85f, 0} +
                                                  t.forward() * 0.75f;
      effects_.push_back({Effect::flash, muzzle, {}, now_, 0.08f, 7});
    }
    s.count = weapon->shotsFired;
  }
  std::erase_if(npc_shots_, [&](const auto& entry) { return !seen.contains(entry.first); });
  // The player's weapons: a flash at the camera and sparks where the shot lands.
  for (kit::WeaponBehavior* weapon : world.find_components<kit::WeaponBehavior>()) {
    // try_emplace stores the current count only for a weapon not yet known, so its earlier shots
    // are not taken for new ones; a known weapon keeps the old count to compare with.
    int& seen = player_shots_.try_emplace(weapon->game_object().id(), weapon->shotsFired).first->second;
    if (weapon->shotsFired > seen) {
      last_player_shot_ = now_;
      if (engine::Transform* eye = weapon->camera()) {
        const Vector3 from = eye->position(), dir = eye->forward();
        effects_.push_back({Effect::flash, from + dir * 0.8f, {}, now_, 0.06f, 6});
        engine::RaycastHit hit;
        // A ray cast for the picture alone, along the camera's forward axis with the weapon's
        // range and mask. The sparks start 5 cm off the surface so that they are not buried in it.
        if (engine::Physics::raycast(world, from, dir, hit, weapon->range, weapon->bulletMask)) {
          spawn_sparks(hit.point + hit.normal * 0.05f, 10);
          if (nearest<kit::CharacterDamage>(hit.object)) last_soldier_hit_ = now_;
        }
      }
    }
    seen = weapon->shotsFired;
  }
}

void ScenePicture::watch_explosions(engine::World& world) {
  for (kit::ExplosiveObject* explosive : world.find_components<kit::ExplosiveObject>(true)) {
    const std::uint64_t id = explosive->game_object().id();
    // An exploded object keeps its flag, so its id is remembered to set off the effects once.
    if (!explosive->exploded || exploded_.contains(id)) continue;
    exploded_.insert(id);
    const Vector3 at = explosive->game_object().transform().position() + Vector3{0, 0.6f, 0};
    effects_.push_back({Effect::flash, at, {}, now_, 0.6f, 25});
    effects_.push_back({Effect::fireball, at, {}, now_, 0.7f, 4.5f});
    for (int i = 0; i < 16; ++i) {
      const float dx = next_random(spark_seed_) - 0.5f, rise = 1.2f + next_random(spark_seed_);
      const Vector3 drift{dx, rise, next_random(spark_seed_) - 0.5f};
      // The puffs start 0.05 s apart, the last one 0.75 s from now. They are stored at once with a
      // start in the future, and add_effects passes over them until then.
      effects_.push_back({Effect::smoke, at, drift, now_ + 0.05 * i, 4.5f + next_random(spark_seed_) * 2, 2.0f});
    }
    spawn_sparks(at, 30);
  }
}

// ---- effects and lights -----------------------------------------------------

void ScenePicture::add_effects(SceneView& view) {
  // Besides finished effects this drops those starting more than 10 s ahead, which happens when
  // the clock went back; they would otherwise linger until it caught up. Waiting smoke is less
  // than a second ahead and stays.
  std::erase_if(effects_, [&](const Effect& e) { return now_ - e.start > e.lifetime || now_ < e.start - 10; });
  for (const Effect& e : effects_) {
    const float t = static_cast<float>(now_ - e.start);
    if (t < 0) continue;
    const float life = std::clamp(t / e.lifetime, 0.0f, 1.0f);
    switch (e.kind) {
      case Effect::flash:
        // The size of a flash is the light's range. Its strength falls evenly from 4 to 0 over its
        // life.
        view.lights.push_back({e.position, scaled(kFlashColor, 4 * (1 - life)), e.size});
        break;
      case Effect::spark: {
        // The position is worked out from the age, not stepped from picture to picture, so the
        // path is the same at any frame rate. After 0.2 s gravity has pulled a spark down by about
        // 0.2 m.
        const Vector3 p = e.position + e.velocity * t + Vector3{0, -0.5f * kGravity * t * t, 0};
        Color c = kSparkColor;
        c.a = 1 - life;
        view.particles.push_back({p, e.size, c});
        break;
      }
      case Effect::smoke: {
        Color c = kSmokeColor;
        // Fades in over the first quarter second so that a puff does not pop up, while the other
        // factor fades it out over its whole life.
        c.a = 0.75f * (1 - life) * std::min(t * 4, 1.0f);
        view.particles.push_back({e.position + e.velocity * t, e.size * (1 + 2.5f * life), c});
        break;
      }
      case Effect::fireball: {
        // Grows from 0.4 to 1.4 times its size: an explosion's 4.5 goes from 1.8 to 6.3.
        DrawItem item{&primitive_mesh(engine::PrimitiveMesh::sphere),
                      Mat4::translation(e.position) * Mat4::scale(Vector3::one() * (e.size * (0.4f + life)))};
        // Dark enough that light and glow add up to orange, not white.
        item.color = scaled(kFireballColor, 0.35f);
        item.color.a = 0.85f * (1 - life);
        item.emission = scaled(kFireballColor, 0.75f * (1 - life * 0.5f));
        item.casts_shadow = false;
        view.transparent.push_back(item);
        break;
      }
    }
  }
}

void ScenePicture::add_lights(engine::World& world, SceneView& view) {
  for (engine::Light* light : world.find_components<engine::Light>()) {
    // The sun is handled by scene_lighting, and a light without intensity would only take a place
    // from one that shows.
    if (light->type == engine::LightType::directional || !light->is_active_and_enabled() || light->intensity <= 0)
      continue;
    view.lights.push_back({light->game_object().transform().position(), scaled(light->color, light->intensity),
                           light->range});
  }
  const Vector3 eye = view.eye;
  // Nearest to the eye first, so the cut below drops the farthest, flashes included, whatever
  // their strength or range. The stable sort keeps lights at equal distance in their order, so
  // they do not swap places between pictures.
  std::stable_sort(view.lights.begin(), view.lights.end(), [&](const PointLight& a, const PointLight& b) {
    return (a.position - eye).sqr_length() < (b.position - eye).sqr_length();
  });
  if (view.lights.size() > kMaxLights) view.lights.resize(kMaxLights);
}

// ---- debug lines ------------------------------------------------------------

namespace {

void box_lines(const Mat4& m, Vector3 c, Vector3 size, Color color, std::vector<DebugLine>& out) {
  const Vector3 h = size * 0.5f;
  Vector3 p[8];
  // The bits of i choose the sides in x, y and z: corner 5 is +x, -y, +z.
  for (int i = 0; i < 8; ++i)
    p[i] = m.transform_point(c + Vector3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
  // Corners that differ in one bit share an edge. Taking it only from the corner with the bit
  // clear gives the 12 edges once each: corner 0 starts three, corner 7 none.
  for (int i = 0; i < 8; ++i)
    for (int bit : {1, 2, 4})
      if (!(i & bit)) out.push_back({p[i], p[i | bit], color});
}

// u and v must be perpendicular unit vectors for a true circle. The points are transformed last,
// so a scaled object shows its circle stretched along with it.
void circle_lines(const Mat4& m, Vector3 c, float r, Vector3 u, Vector3 v, Color color, std::vector<DebugLine>& out) {
  constexpr int kSteps = 16;
  for (int i = 0; i < kSteps; ++i) {
    const float a0 = 2 * engine::mathf::kPi * static_cast<float>(i) / kSteps;
    const float a1 = 2 * engine::mathf::kPi * static_cast<float>(i + 1) / kSteps;
    out.push_back({m.transform_point(c + (u * std::cos(a0) + v * std::sin(a0)) * r),
                   m.transform_point(c + (u * std::cos(a1) + v * std::sin(a1)) * r), color});
  }
}

}  // namespace

void ScenePicture::add_debug_lines(engine::World& world, SceneView& view) {
  constexpr Color kSolid{0.2f, 1.0f, 0.3f, 1}, kTrigger{1.0f, 0.8f, 0.2f, 1}, kNav{0.3f, 0.6f, 1.0f, 1},
      kPath{1.0f, 0.3f, 0.9f, 1};
  for (engine::Collider* c : world.find_components<engine::Collider>()) {
    if (!c->is_active_and_enabled()) continue;
    const Color color = c->is_trigger ? kTrigger : kSolid;
    const Mat4 m = Mat4::local_to_world(c->game_object().transform());
    if (auto* box = dynamic_cast<engine::BoxCollider*>(c)) {
      box_lines(m, box->center, box->size, color, view.lines);
    } else if (auto* sphere = dynamic_cast<engine::SphereCollider*>(c)) {
      for (auto [u, v] : {std::pair{Vector3::right(), Vector3::up()}, {Vector3::up(), Vector3::forward()},
                          {Vector3::right(), Vector3::forward()}})
        circle_lines(m, sphere->center, sphere->radius, u, v, color, view.lines);
    } else if (auto* capsule = dynamic_cast<engine::CapsuleCollider*>(c)) {
      // The height includes the round ends, so half is the distance from the centre to each end's
      // centre: height 2 with radius 0.5 gives 0.5. A capsule shorter than its diameter gets 0 and
      // both rings coincide.
      const float r = capsule->radius, half = std::max(capsule->height / 2 - r, 0.0f);
      Vector3 axis = Vector3::up(), u = Vector3::right(), v = Vector3::forward();
      // Direction 0 is x, 2 is z and anything else y. The side vector that would match the new
      // axis is replaced, so u and v stay perpendicular to it.
      if (capsule->direction == 0) axis = Vector3::right(), u = Vector3::up();
      if (capsule->direction == 2) axis = Vector3::forward(), v = Vector3::up();
      for (float s : {-1.0f, 1.0f}) circle_lines(m, capsule->center + axis * (half * s), r, u, v, color, view.lines);
      for (Vector3 side : {u, u * -1.0f, v, v * -1.0f})
        view.lines.push_back({m.transform_point(capsule->center + side * r + axis * (half + r)),
                              m.transform_point(capsule->center + side * r - axis * (half + r)), color});
    } else if (auto* mesh = dynamic_cast<engine::MeshCollider*>(c)) {
      // Three indices make a triangle, and an incomplete one at the end is ignored. An index
      // outside the vertices skips just the edges using it.
      for (size_t t = 0; t + 2 < mesh->triangles.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
          const int a = mesh->triangles[t + static_cast<size_t>(k)];
          const int b = mesh->triangles[t + static_cast<size_t>((k + 1) % 3)];
          if (a < 0 || b < 0 || static_cast<size_t>(a) >= mesh->vertices.size() ||
              static_cast<size_t>(b) >= mesh->vertices.size())
            continue;
          view.lines.push_back({m.transform_point(mesh->vertices[static_cast<size_t>(a)]),
                                m.transform_point(mesh->vertices[static_cast<size_t>(b)]), color});
        }
    }
  }
  if (auto* nav = world.subsystem<engine::NavigationWorld>(); nav && nav->mesh()) {
    const std::vector<physics::Vec3> edges = nav->mesh()->polygon_edges();
    const Vector3 lift{0, 0.05f, 0};
    // The points come in pairs, one edge each, so the step is 2.
    for (size_t i = 0; i + 1 < edges.size(); i += 2)
      view.lines.push_back({Vector3{edges[i].x, edges[i].y, edges[i].z} + lift,
                            Vector3{edges[i + 1].x, edges[i + 1].y, edges[i + 1].z} + lift, kNav});
  }
  for (engine::NavMeshAgent* agent : world.find_components<engine::NavMeshAgent>()) {
    if (!agent->is_active_and_enabled() || !agent->has_path()) continue;
    const Vector3 from = agent->game_object().transform().position() + Vector3{0, 0.1f, 0};
    // One straight line to the destination, without the corners on the way; the small box marks
    // the end in world space, hence the identity matrix.
    const Vector3 to = agent->destination() + Vector3{0, 0.1f, 0};
    view.lines.push_back({from, to, kPath});
    box_lines(Mat4::identity(), to, {0.3f, 0.3f, 0.3f}, kPath, view.lines);
  }
}

}  // namespace front
