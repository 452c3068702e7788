/*
 * Holds the drawing-side state of a world and the geometry worked out from it, without issuing
 * draw calls itself. A Renderer shows shared materials until someone asks for its own through
 * materials(), which swaps private copies into the same list. Mesh and particle renderers build
 * world boxes by passing local points through their Transform and growing a Bounds around the
 * results. Camera conversions go world to viewport to screen and back, and both directions take
 * the view size from half_height_at and safe_aspect, so a change there moves projection and
 * picking together.
 */
#include "platform/engine/rendering.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"

namespace engine {

// ---- Bounds -----------------------------------------------------------------

bool Bounds::contains(Vector3 p) const {
  // Faces count as inside, so a box of zero size still contains its own centre.
  const Vector3 lo = min(), hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

void Bounds::encapsulate(Vector3 p) { *this = from_min_max(engine::min(min(), p), engine::max(max(), p)); }

// ---- Material ---------------------------------------------------------------

namespace {
constexpr std::string_view kMainColor = "_Color";
constexpr std::string_view kMainTexture = "_MainTex";
}  // namespace

// "_Color" is routed to the public color field and never enters colors_. The getter must make the
// same split, or a value set by name would not be found again.
void Material::set_color(std::string_view property, Color c) {
  if (property == kMainColor) color = c;
  else colors_.insert_or_assign(std::string(property), c);
}

Color Material::get_color(std::string_view property) const {
  if (property == kMainColor) return color;
  auto it = colors_.find(property);
  // An unset property reads as transparent black, the same as a stored clear(); has_property tells
  // the two apart.
  return it == colors_.end() ? Color::clear() : it->second;
}

void Material::set_texture(std::string_view property, AssetRef<Texture> texture) {
  if (property == kMainTexture) main_texture = std::move(texture);
  else textures_.insert_or_assign(std::string(property), std::move(texture));
}

AssetRef<Texture> Material::get_texture(std::string_view property) const {
  if (property == kMainTexture) return main_texture;
  auto it = textures_.find(property);
  return it == textures_.end() ? nullptr : it->second;
}

void Material::set_float(std::string_view property, float v) { floats_.insert_or_assign(std::string(property), v); }

float Material::get_float(std::string_view property) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? 0.0f : it->second;
}

bool Material::has_property(std::string_view property) const {
  // The two main names report true even while main_texture is null. Other names count once set in
  // one of the three maps, which are independent: one name may hold a colour and a float at once.
  return property == kMainColor || property == kMainTexture || colors_.count(property) || textures_.count(property) ||
         floats_.count(property);
}

// ---- Graphics ---------------------------------------------------------------

Graphics::Graphics(World& world) : world_(world) {
  for (auto name : kBuiltInShaders) register_shader(name);
}

AssetRef<Shader> Graphics::find_shader(std::string_view name) const {
  auto it = shaders_.find(name);
  return it == shaders_.end() ? nullptr : it->second;
}

AssetRef<Shader> Graphics::register_shader(std::string_view name) {
  auto it = shaders_.find(name);
  // Registering a known name returns the existing object, so repeated calls keep a single Shader
  // per name.
  if (it != shaders_.end()) return it->second;
  auto shader = std::make_shared<Shader>(std::string(name));
  shaders_.emplace(std::string(name), shader);
  return shader;
}

// Returns false for an unknown name. Registering the name again later creates a new Shader object,
// not the removed one.
bool Graphics::remove_shader(std::string_view name) {
  auto it = shaders_.find(name);
  if (it == shaders_.end()) return false;
  shaders_.erase(it);
  return true;
}

std::vector<std::string> Graphics::shader_names() const {
  std::vector<std::string> out;
  for (const auto& [name, shader] : shaders_) out.push_back(name);
  return out;
}

void Graphics::set_quality_level(int level) {
  const int last = static_cast<int>(kQualityNames.size()) - 1;
  if (level < 0 || level > last) {
    // An out-of-range level moves to the nearest end and is logged: with six names, 9 becomes 5
    // and -2 becomes 0.
    const int used = mathf::clamp(level, 0, last);
    world_.log().warning("Quality level " + std::to_string(level) + " is out of range 0 to " + std::to_string(last) +
                         "; using " + std::to_string(used));
    level = used;
  }
  quality_level_ = level;
}

void Graphics::on_scene_unloading(Scene&) { skybox_.reset(); }

// ---- Light ------------------------------------------------------------------

void Light::describe(TypeBuilder<Light>& t) {
  t.field("type", &Light::type)
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("range", &Light::range)
      .field("spot_angle", &Light::spot_angle);
}

// ---- Renderer ---------------------------------------------------------------

// A copy shows what the original shows, but owns none of it yet.
Renderer::Renderer(const Renderer& other) : Component(other), materials_(other.materials_) {}

void Renderer::set_shared_materials(std::vector<AssetRef<Material>> materials) { materials_ = std::move(materials); }

// Replaces the first slot and leaves the rest alone. instances_ is not touched, so the slot no
// longer matches its instance and materials() will copy the new material.
void Renderer::set_shared_material(AssetRef<Material> material) {
  if (materials_.empty()) materials_.push_back(std::move(material));
  else materials_.front() = std::move(material);
}

// Gives each non-null slot a private copy on first use, so edits through the result don't reach
// other renderers. instances_ runs parallel to materials_ and remembers the copies made here; a
// slot equal to its instance is already private and is skipped, which makes repeated calls cheap.
// The reference is to the live list, so later set_shared_materials calls show through it.
const std::vector<AssetRef<Material>>& Renderer::materials() {
  instances_.resize(materials_.size());
  for (size_t i = 0; i < materials_.size(); ++i) {
    const auto& shared = materials_[i];
    if (!shared || shared == instances_[i]) continue;
    auto copy = std::make_shared<Material>(*shared);
    copy->set_name(shared->name() + " (Instance)");
    materials_[i] = instances_[i] = std::move(copy);
  }
  return materials_;
}

// Copies the materials of the other slots too, not just the first, because it goes through
// materials().
AssetRef<Material> Renderer::material() {
  const auto& own = materials();
  return own.empty() ? nullptr : own.front();
}

// The lists can differ in length, since only materials() resizes instances_. The null test keeps
// two empty slots from counting as a match.
bool Renderer::has_material_instances() const {
  for (size_t i = 0; i < materials_.size() && i < instances_.size(); ++i)
    if (materials_[i] && materials_[i] == instances_[i]) return true;
  return false;
}

void Renderer::describe(TypeBuilder<Renderer>& t) { t.field("materials", &Renderer::materials_); }

// ---- MeshRenderer -----------------------------------------------------------

Bounds MeshRenderer::local_bounds() const {
  switch (mesh) {
    case PrimitiveMesh::box:
    case PrimitiveMesh::sphere: return {{}, {1, 1, 1}};
    case PrimitiveMesh::capsule:
    case PrimitiveMesh::cylinder: return {{}, {1, 2, 1}};
    case PrimitiveMesh::plane: return {{}, {10, 0, 10}};
    case PrimitiveMesh::quad: return {{}, {1, 1, 0}};
    case PrimitiveMesh::named: break;
  }
  return {mesh_center, mesh_size};
}

// Encloses the eight transformed corners, so a rotated mesh gets a looser box: a unit box yawed by
// 45 degrees measures about 1.41 across in X and Z.
Bounds MeshRenderer::bounds() const {
  const Bounds local = local_bounds();
  const Vector3 lo = local.min(), hi = local.max();
  const Transform& t = transform();
  Vector3 first = t.transform_point(lo);
  Bounds out{first, {}};
  for (int i = 1; i < 8; ++i) {
    // The bits of i pick the corner: 5 is binary 101, giving hi.x, lo.y, hi.z. Corner 0 already
    // seeded the box, so the origin is not pulled in.
    const Vector3 corner{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
    out.encapsulate(t.transform_point(corner));
  }
  return out;
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
  t.inherit<Renderer>()
      .field("mesh", &MeshRenderer::mesh)
      .field("mesh_name", &MeshRenderer::mesh_name)
      .field("mesh_center", &MeshRenderer::mesh_center)
      .field("mesh_size", &MeshRenderer::mesh_size);
}

// ---- ParticleRenderer -------------------------------------------------------

ParticleRenderer::Particle ParticleRenderer::spawn() {
  // The order of the draws below is part of the result: swapping them changes what a given seed
  // produces.
  Random& r = random();
  Particle p;
  const float angle = r.range(0, 2 * mathf::kPi);
  // The square root spreads particles evenly over the disc's area. A draw of 0.25 gives half the
  // radius, which encloses a quarter of the area.
  const float radius = emit_radius * std::sqrt(r.value());
  p.position = {std::cos(angle) * radius, 0, std::sin(angle) * radius};
  p.velocity = {r.range(-spread, spread), speed * r.range(0.8f, 1.2f), r.range(-spread, spread)};
  // The floor keeps a zero or negative setting from giving a lifetime that bounds() could not
  // divide by.
  p.lifetime = std::max(lifetime, 0.01f) * r.range(0.7f, 1.0f);
  return p;
}

void ParticleRenderer::simulate(float dt) {
  // Clamping comes before the cast, as a negative count would turn into a huge size_t.
  const size_t wanted = static_cast<size_t>(std::clamp(max_particles, 0, kMaxParticles));
  if (!seeded_) {
    // Start as if it had been burning a while, so the first frames look settled.
    seeded_ = true;
    if (emitting)
      for (size_t i = 0; i < wanted; ++i) {
        Particle p = spawn();
        p.age = random().range(0, p.lifetime);
        // Velocity is constant, so one multiplication gives the same place as stepping through the
        // whole age.
        p.position += p.velocity * p.age;
        particles_.push_back(p);
      }
  }
  // Written this way so that NaN also stops here. The seeding above has already run, so a paused
  // first frame still has particles.
  if (!(dt > 0)) return;
  for (auto& p : particles_) {
    p.age += dt;
    p.position += p.velocity * dt;
  }
  // Expired particles go before the refill, so their replacements appear in the same step. With
  // emitting off, the remaining ones simply live out their time.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (particles_.size() > wanted) particles_.resize(wanted);
  if (emitting)
    while (particles_.size() < wanted) particles_.push_back(spawn());
}

Bounds ParticleRenderer::bounds() const {
  const Transform& t = transform();
  if (particles_.empty()) return {t.position(), {}};
  const Vector3 s = t.lossy_scale();
  // Uses the largest axis, so uneven scaling cannot make the box too small for a particle.
  const float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  Bounds out{t.transform_point(particles_.front().position), {}};
  for (const auto& p : particles_) {
    // Particles shrink to half size over their life: with size 0.2 and scale 1, half runs from 0.1
    // down to 0.05.
    const float half = 0.5f * particle_size * (1 - 0.5f * p.age / p.lifetime) * scale;
    const Vector3 at = t.transform_point(p.position);
    out.encapsulate(at - Vector3{half, half, half});
    out.encapsulate(at + Vector3{half, half, half});
  }
  return out;
}

void ParticleRenderer::on_update() { simulate(time().delta_time); }

void ParticleRenderer::describe(TypeBuilder<ParticleRenderer>& t) {
  t.inherit<Renderer>()
      .field("max_particles", &ParticleRenderer::max_particles)
      .field("lifetime", &ParticleRenderer::lifetime)
      .field("speed", &ParticleRenderer::speed)
      .field("spread", &ParticleRenderer::spread)
      .field("emit_radius", &ParticleRenderer::emit_radius)
      .field("particle_size", &ParticleRenderer::particle_size)
      .field("emitting", &ParticleRenderer::emitting);
}

// ---- Camera -----------------------------------------------------------------

float Camera::half_height_at(float distance) const {
  // The limits keep the tangent finite and positive. At 90 degrees the half height equals the
  // distance.
  const float fov = std::isfinite(field_of_view) ? mathf::clamp(field_of_view, 1.0f, 179.0f) : 60.0f;
  return distance * std::tan(fov * 0.5f * mathf::kDeg2Rad);
}

// An explicit aspect wins, then the pixel size, then 16:9.
float Camera::safe_aspect() const {
  if (std::isfinite(aspect) && aspect > 0) return aspect;
  return pixel_width > 0 && pixel_height > 0 ? static_cast<float>(pixel_width) / pixel_height : 16.0f / 9.0f;
}

// viewport.z is depth along the camera's forward axis, not distance along the ray. (0.5, 0.5) is
// the centre and (1, 1) the top right.
Vector3 Camera::viewport_to_world_point(Vector3 viewport) const {
  const float hh = half_height_at(viewport.z);
  const float hw = hh * safe_aspect();
  const Vector3 local{(viewport.x * 2 - 1) * hw, (viewport.y * 2 - 1) * hh, viewport.z};
  return transform().position() + transform().rotation() * local;
}

Vector3 Camera::world_to_viewport_point(Vector3 world) const {
  const Vector3 local = inverse(transform().rotation()) * (world - transform().position());
  // A point in the camera's own plane has no projection; keep it finite.
  const float z = std::fabs(local.z) < 1e-6f ? std::copysign(1e-6f, local.z) : local.z;
  // Behind the camera z is negative, which mirrors x and y, so callers must check the returned z
  // before using them. In front, with a 90 degree view and aspect 1, local (5, 0, 10) gives x = 5
  // / 10 * 0.5 + 0.5 = 0.75.
  const float hh = half_height_at(z);
  const float hw = hh * safe_aspect();
  return {local.x / hw * 0.5f + 0.5f, local.y / hh * 0.5f + 0.5f, local.z};
}

Vector3 Camera::world_to_screen_point(Vector3 world) const {
  const Vector3 v = world_to_viewport_point(world);
  // The fallback size must match the one in screen_to_viewport_point, or the two would stop being
  // inverses.
  const float w = pixel_width > 0 ? static_cast<float>(pixel_width) : 1280.0f;
  const float h = pixel_height > 0 ? static_cast<float>(pixel_height) : 720.0f;
  return {v.x * w, v.y * h, v.z};
}

Vector3 Camera::screen_to_viewport_point(Vector3 screen) const {
  const float w = pixel_width > 0 ? static_cast<float>(pixel_width) : 1280.0f;
  const float h = pixel_height > 0 ? static_cast<float>(pixel_height) : 720.0f;
  return {screen.x / w, screen.y / h, screen.z};
}

Ray Camera::viewport_point_to_ray(Vector3 viewport) const {
  // Depth 1 rather than the near plane gives the direction, since a near plane of 0 would leave a
  // zero vector to normalise.
  const Vector3 far_point = viewport_to_world_point({viewport.x, viewport.y, 1});
  Ray ray;
  ray.direction = (far_point - transform().position()).normalized();
  // The ray starts on the near plane, so hit distances are measured from there, not from the
  // camera.
  ray.origin = viewport_to_world_point({viewport.x, viewport.y, near_clip_plane});
  return ray;
}

Ray Camera::screen_point_to_ray(Vector3 screen) const { return viewport_point_to_ray(screen_to_viewport_point(screen)); }

// Returns null when no tagged object has an active, enabled camera, so callers must check.
Camera* Camera::main(World& world) {
  for (GameObject* o : world.find_all_with_tag("MainCamera"))
    for (Camera* c : o->get_components<Camera>())
      if (c->is_active_and_enabled()) return c;
  return nullptr;
}

std::vector<Camera*> Camera::shown(World& world) {
  std::vector<Camera*> out;
  for (Camera* c : world.find_components<Camera>())
    if (c->is_active_and_enabled()) out.push_back(c);
  // Lower depth comes first; the stable sort keeps cameras of equal depth in the order the world
  // listed them.
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

void Camera::describe(TypeBuilder<Camera>& t) {
  t.field("field_of_view", &Camera::field_of_view)
      .field("near_clip_plane", &Camera::near_clip_plane)
      .field("far_clip_plane", &Camera::far_clip_plane)
      .field("aspect", &Camera::aspect)
      .field("depth", &Camera::depth)
      .field("pixel_width", &Camera::pixel_width)
      .field("pixel_height", &Camera::pixel_height);
}

}  // namespace engine
