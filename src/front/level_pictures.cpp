/*
 * Draws still pictures of levels into textures straight from their JSON files, without a running
 * world. level_view() parses a file and lets a LevelReader walk its object tree, gathering meshes,
 * lights, sky colours and a camera into a SceneView. LevelPictures::make() renders each view
 * through one shared framebuffer, keeps the texture under the level's name and hands it to the
 * painter for the sprite. Mistyped or absent values fall back to defaults, and a level that cannot
 * be read is logged and passed over. make() and the destructor need a current GL context.
 */
#include "front/level_pictures.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <map>
#include <nlohmann/json.hpp>

#include "front/models.h"
#include "front/renderer.h"
#include "front/ui.h"
#include "platform/engine/log.h"
#include "platform/files/json_text.h"
#include "platform/files/outside_file.h"

namespace front {

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;
using nlohmann::json;

// Where the card's camera sits: behind and above the player's start,
// looking down the way the player faces.
constexpr float kCameraBack = 8;  // metres behind the start
constexpr float kCameraHeight = 24;  // metres above it
constexpr float kLookAhead = 45;  // metres ahead of the start, where it looks
constexpr float kFieldOfView = 55;  // degrees, vertical

// A key's value where it has the expected kind, the fallback otherwise: a
// picture never refuses a file the game loads, nor throws on one it would not.
const json& at(const json& object, const char* key) {
  // A static null stands for an absent key, so callers can test the kind of the result straight
  // away and the reference stays valid. A value that is found lies inside `object` and lives only
  // as long as it does.
  static const json kNone;
  if (!object.is_object()) return kNone;
  const auto it = object.find(key);
  return it != object.end() ? *it : kNone;
}
std::string text_at(const json& object, const char* key, const char* fallback = "") {
  const json& v = at(object, key);
  return v.is_string() ? v.get<std::string>() : fallback;
}
float number_at(const json& object, const char* key, float fallback) {
  const json& v = at(object, key);
  return v.is_number() ? v.get<float>() : fallback;
}
bool flag_at(const json& object, const char* key, bool fallback) {
  const json& v = at(object, key);
  return v.is_boolean() ? v.get<bool>() : fallback;
}

// All or nothing: [1, 2] or [1, "2", 3] gives the whole fallback, not a vector filled in part.
Vector3 read_vector(const json& j, Vector3 fallback) {
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number()) return fallback;
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Alpha is optional, so [1, 0.5, 0] is opaque. Elements after the fourth are ignored, yet one that
// is not a number still rejects the colour.
Color color_or(const json& j, Color fallback) {
  if (!j.is_array() || j.size() < 3) return fallback;
  for (const json& v : j)
    if (!v.is_number()) return fallback;
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.0f};
}

Quaternion read_rotation(const json& object) { return Quaternion::euler(read_vector(at(object, "rotation"), {})); }

// The scale falls back to one, since zero would shrink an object that gives no scale to a point.
Mat4 local_matrix(const json& object) {
  return Mat4::trs(read_vector(at(object, "position"), {}), read_rotation(object),
                   read_vector(at(object, "scale"), Vector3::one()));
}

// The first component of that type in the object's list (a pointer into `object`).
const json* component(const json& object, std::string_view type) {
  const auto list = object.find("components");
  if (list == object.end() || !list->is_array()) return nullptr;
  for (const json& c : *list)
    if (c.is_object() && text_at(c, "type") == type) return &c;
  return nullptr;
}

// A component without "fields" yields a null value. Searching that finds nothing, so each reader
// takes its default: a bare MeshRenderer draws a white box.
const json& fields_of(const json* c) {
  static const json kNone;
  return c ? at(*c, "fields") : kNone;
}

// What one level file draws, gathered into a view.
class LevelReader {
 public:
  // Materials are gathered before any object is read, because renderers refer to them by name. If
  // two share a name, the later one wins. `skies` is kept by reference and must outlive the
  // reader.
  LevelReader(const json& file, const SkyPalette& skies) : skies_(skies) {
    if (const auto list = file.find("materials"); list != file.end() && list->is_array())
      for (const json& m : *list)
        if (m.is_object()) materials_[text_at(m, "name")] = color_or(at(m, "color"), Color::white());
  }

  // Walks the tree depth first, handing each object's matrix down so that children are placed
  // relative to it. An object with "shown" false is skipped before its children are reached, which
  // hides everything below it, lights included.
  void read(const json& objects, const Mat4& parent) {
    for (const json& object : objects) {
      if (!object.is_object() || !flag_at(object, "shown", true)) continue;
      const Mat4 placed = parent * local_matrix(object);
      if (text_at(object, "prefab") == "soldier") add_model(*find_model("soldier"), placed, Color::white());
      if (const json* r = component(object, "MeshRenderer")) add_renderer(fields_of(r), placed);
      if (const json* light = component(object, "Light")) add_light(fields_of(light), placed, object);
      if (const json* sky = component(object, "SkyboxReplacer")) set_sky(text_at(fields_of(sky), "skyCube"));
      if (text_at(object, "name") == "PlayerPosition") aim_camera(placed, read_rotation(object));
      if (const auto children = object.find("children"); children != object.end() && children->is_array())
        read(*children, placed);
    }
  }

  // The lights are cut down only here, because the object that sets the camera may come after them
  // in the file. Those nearest the eye are kept, with ties in file order; squared distances sort
  // the same way as true ones. The view is moved out, so call this once, after read().
  SceneView take() {
    const Vector3 eye = view_.eye;
    std::stable_sort(view_.lights.begin(), view_.lights.end(), [&](const PointLight& a, const PointLight& b) {
      return (a.position - eye).sqr_length() < (b.position - eye).sqr_length();
    });
    if (view_.lights.size() > kMaxLights) view_.lights.resize(kMaxLights);
    return std::move(view_);
  }

 private:
  void add_renderer(const json& f, const Mat4& placed) {
    Color color = Color::white();
    // Only the first material gives the colour. A name that is not in the file's list leaves it
    // white.
    if (const auto list = f.find("materials");
        list != f.end() && list->is_array() && !list->empty() && list->front().is_string())
      if (const auto it = materials_.find(list->front().get<std::string>()); it != materials_.end()) color = it->second;
    const std::string mesh = text_at(f, "mesh", "box");
    if (mesh == "named") {
      const Model* model = find_model(text_at(f, "mesh_name"));
      // A named mesh without a model draws nothing, rather than a box in its place.
      if (!model) return;
      const Vector3 size = read_vector(at(f, "mesh_size"), Vector3::one());
      const Vector3 center = read_vector(at(f, "mesh_center"), {});
      const engine::Bounds& box = model->box;
      // Stretches the model's box to the size in the file: a box 2 wide with a "mesh_size" of 3 is
      // scaled by 1.5. An axis on which the box is flat keeps 1, which avoids dividing by zero.
      const Vector3 fit{box.size.x > 0 ? size.x / box.size.x : 1, box.size.y > 0 ? size.y / box.size.y : 1,
                        box.size.z > 0 ? size.z / box.size.z : 1};
      // Read from right to left: the box's centre goes to the origin, the model is scaled there,
      // moved to the centre the file gives, then placed in the level. Scaling before centring
      // would shift a model whose box is off its origin.
      add_model(*model, placed * Mat4::translation(center) * Mat4::scale(fit) * Mat4::translation(-box.center), color);
      return;
    }
    static constexpr std::array<std::pair<std::string_view, engine::PrimitiveMesh>, 6> kPrimitives{
        {{"box", engine::PrimitiveMesh::box},
         {"sphere", engine::PrimitiveMesh::sphere},
         {"capsule", engine::PrimitiveMesh::capsule},
         {"cylinder", engine::PrimitiveMesh::cylinder},
         {"plane", engine::PrimitiveMesh::plane},
         {"quad", engine::PrimitiveMesh::quad}}};
    // A mesh name outside the table matches no entry, so the object draws nothing.
    for (const auto& [name, kind] : kPrimitives)
      if (name == mesh) {
        DrawItem item{&primitive_mesh(kind), placed, color};
        item.two_sided = item.mesh->two_sided;
        if (kind == engine::PrimitiveMesh::plane) item.pattern = Pattern::ground;
        (color.a < 1 ? view_.transparent : view_.opaque).push_back(item);
      }
  }

  // A model in its rest pose: soldiers stand.
  void add_model(const Model& model, const Mat4& fitted, Color color) {
    for (const ModelPart& part : model.parts) {
      // The item points at the mesh inside the model, so the model must outlive the view.
      DrawItem item{&part.mesh, fitted, color, model.pattern};
      item.casts_shadow = model.pattern != Pattern::ground;
      (color.a < 1 ? view_.transparent : view_.opaque).push_back(item);
    }
  }

  void add_light(const json& f, const Mat4& placed, const json& object) {
    const Color c = color_or(at(f, "color"), Color::white());
    const float intensity = number_at(f, "intensity", 1.0f);
    // Intensity is folded into the colour, so components may pass 1: (1, 0.5, 0) at intensity 2
    // becomes (2, 1, 0).
    const Color light{c.r * intensity, c.g * intensity, c.b * intensity, 1};
    if (text_at(f, "type", "point") == "directional") {
      // The first directional light in the walk becomes the sun; later ones are dropped, not
      // turned into point lights.
      if (view_.lighting.has_sun) return;
      view_.lighting.light_direction = (read_rotation(object) * Vector3::forward()).normalized();
      view_.lighting.light_color = light;
      view_.lighting.has_sun = true;
      return;
    }
    // Every type other than "directional" ends up here as a point light. One without positive
    // intensity is left out, so it cannot take one of the kMaxLights places from a light that
    // shows.
    if (intensity > 0) view_.lights.push_back({placed.transform_point({}), light, number_at(f, "range", 10.0f)});
  }

  void set_sky(const std::string& texture) {
    // A texture the palette does not know leaves the lighting as it was; a later known one
    // replaces an earlier one.
    if (const Sky* sky = skies_.find(texture)) {
      view_.lighting.sky = sky->zenith;
      view_.lighting.horizon = sky->horizon;
      view_.lighting.ambient = sky->ambient;
      view_.lighting.fog_density = sky->fog;
    }
  }

  void aim_camera(const Mat4& placed, Quaternion facing) {
    const Vector3 start = placed.transform_point({});
    Vector3 ahead = facing * Vector3::forward();
    ahead.y = 0;
    // Flattening leaves nothing of a direction that points straight up or down, and normalizing
    // that would give no heading, so the default forward is used.
    ahead = ahead.sqr_length() > 0 ? ahead.normalized() : Vector3::forward();
    // The camera drops 24 metres over 8 + 45 = 53 metres of ground to the point it looks at, so it
    // is tipped about 24 degrees down.
    view_.eye = start - ahead * kCameraBack + Vector3{0, kCameraHeight, 0};
    view_.rotation = Quaternion::look_rotation((start + ahead * kLookAhead) - view_.eye);
  }

  const SkyPalette& skies_;
  std::map<std::string, Color, std::less<>> materials_;
  // The camera is set from the start, so a level without a PlayerPosition object still gets a
  // picture, seen from near the origin.
  SceneView view_ = [] {
    SceneView v;
    v.has_camera = true;
    v.eye = {0, kCameraHeight, -kCameraBack};
    v.rotation = Quaternion::euler(30, 0, 0);
    v.fov = kFieldOfView;
    return v;
  }();
};

}  // namespace

// On failure returns nothing and puts the file's path and the reason in `error`; on success
// `error` is left untouched.
std::optional<SceneView> level_view(const std::filesystem::path& file, const SkyPalette& skies, std::string& error) {
  std::string problem;
  const std::optional<std::string> text = platform::read_outside_file(file, problem);
  if (!text) {
    error = file.string() + ": " + problem;
    return std::nullopt;
  }
  const json j = platform::parse_json_or_discarded(*text);
  // The order matters: operator[] on a const object requires the key to exist, so contains() has
  // to come first.
  if (j.is_discarded() || !j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
    error = file.string() + ": not a level file (a JSON object with \"objects\")";
    return std::nullopt;
  }
  LevelReader reader(j, skies);
  reader.read(j["objects"], Mat4::identity());
  // The items point at shared meshes and not into `j`, so the view can outlive the parsed file.
  return reader.take();
}

// ---- textures ---------------------------------------------------------------

LevelPictures::~LevelPictures() {
  for (const auto& [level, texture] : textures_) glDeleteTextures(1, &texture);
}

// GL never hands out 0 as a texture name, so 0 can mean that the level has no picture.
unsigned LevelPictures::texture(std::string_view level) const {
  const auto it = textures_.find(level);
  return it != textures_.end() ? it->second : 0;
}

void LevelPictures::make(Renderer& renderer, UiPainter& painter, const SkyPalette& skies,
                         const std::filesystem::path& levels_dir, engine::Log& log) {
  GLuint fbo = 0, depth = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  // One depth buffer serves all the pictures because they share one size.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  for (const auto& [sprite, level] : painter.palette().level_pictures()) {
    // Cards that show the same level share its picture.
    if (const unsigned made = texture(level)) {
      painter.set_picture(sprite, made);
      continue;
    }
    std::string error;
    const std::optional<SceneView> view = level_view(levels_dir / (level + ".json"), skies, error);
    if (!view) {
      // A failed level is not remembered, so a second sprite that shows it tries again and logs
      // its own warning.
      log.warning("Window: no picture of the level for the sprite " + sprite + ": " + error);
      continue;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has no mipmaps, and GL's default minifying filter expects them; without this
    // line it would count as incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
      renderer.draw_view(*view, fbo, kWidth, kHeight);
      // From here textures_ owns the texture and the destructor deletes it. In the other branch
      // nothing keeps it, so it is deleted on the spot.
      textures_[level] = texture;
      painter.set_picture(sprite, texture);
    } else {
      log.warning("Window: no picture of the level for the sprite " + sprite +
                  ": the picture's framebuffer is incomplete");
      glDeleteTextures(1, &texture);
    }
    // Binds the window's framebuffer again, so that later drawing does not land in the picture.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // The textures outlive the framebuffer they were drawn through, so only the shared helpers go
  // here.
  glDeleteRenderbuffers(1, &depth);
  glDeleteFramebuffers(1, &fbo);
}

}  // namespace front
