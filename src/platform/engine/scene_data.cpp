/*
 * Builds game objects, components and materials from a JSON tree, and takes everything back when a
 * step fails. Files and texts are read and parsed first, then meet in load_scene_json, which runs
 * one Loader per load. The Loader makes the objects first, sets fields second and checks required
 * references third, so a field may name an object that stands later in the file. FileResolver,
 * filled during the first step, answers the lookups of the second. The error that stopped the load
 * reaches the log and, if wanted, the caller through report.
 */
#include "platform/engine/scene_data.h"

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>

#include "platform/engine/field_codec.h"
#include "platform/files/json_text.h"
#include "platform/files/outside_file.h"
#include "platform/json_limits.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rendering.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/world.h"

namespace engine {

namespace {

using nlohmann::json;

// Finds references of the file: by path from a top-level object of the load,
// by a name unique in the file, then anywhere in the world.
class FileResolver : public RefResolver {
 public:
  explicit FileResolver(World& world) : world_(world) {}

  void add(const std::string& path, GameObject& object) {
    // Two siblings of the same name share a path, and the later one takes the entry here; by_name_
    // keeps both, so a lookup by bare name can tell that it is ambiguous.
    by_path_[path] = &object;
    by_name_.emplace(object.name(), &object);
  }

  GameObject* find_object(std::string_view path) override {
    // Cleared on entry so that the message of an earlier lookup is not reported for a later
    // failure.
    problem_.clear();
    // The path goes first, so with a top-level "Door" and a "House/Door", the text "Door" means
    // the top-level one and is not ambiguous.
    if (auto it = by_path_.find(path); it != by_path_.end()) return it->second;
    if (path.find('/') == std::string_view::npos) {
      auto [first, last] = by_name_.equal_range(path);
      if (first != last) {
        // Exactly one entry in the range means the name is unique. Two or more stop the search
        // here instead of falling through to the world, which could pick one of them silently.
        if (std::next(first) == last) return first->second;
        problem_ = "the name \"" + std::string(path) + "\" is used by several objects of the file: give its path";
        return nullptr;
      }
    }
    return world_.find_object(path);
  }

  // Materials of the file first: they reach the world's library only once
  // the whole file has loaded.
  void add_material(std::shared_ptr<Material> material) { materials_[material->name()] = std::move(material); }

  std::shared_ptr<Asset> find_asset(std::type_index type, std::string_view name) override {
    problem_.clear();
    // Just materials can be defined in the file; a shader or texture is looked up in the world
    // straight away.
    if (type == typeid(Material))
      if (auto it = materials_.find(name); it != materials_.end()) return it->second;
    return world_.find_asset(type, name);
  }

  // Why the last lookup found nothing, when there is more to say than "no
  // object named ...".
  const std::string& problem() const { return problem_; }

 private:
  World& world_;
  std::map<std::string, GameObject*, std::less<>> by_path_;
  std::multimap<std::string, GameObject*, std::less<>> by_name_;
  std::map<std::string, std::shared_ptr<Material>, std::less<>> materials_;
  std::string problem_;
};

// A component waiting for its fields. The fields pointer leads into the parsed tree, so the tree
// must outlive the Loader; it is null when the file gives the component no fields.
struct PendingFields {
  Component* component;
  const json* fields;
  std::string where;  // "objects[0].components[1]"
};

// Carries one load from the parsed tree to finished objects. load may fail halfway and leaves what
// it made in place, so the caller has to call discard after a false result or an exception.
class Loader {
 public:
  Loader(World& world, std::string source, Transform* parent)
      : world_(world), source_(std::move(source)), parent_(parent), resolver_(world) {}

  bool load(const json& root) {
    if (!root.is_object()) return fail("", "expected an object with \"objects\", found " + codec::json_kind(root));
    // Unknown keys are errors throughout the file, so a misspelt key stops the load instead of
    // being ignored; "comment" is the key left for free text.
    for (const auto& [key, value] : root.items())
      if (key != "objects" && key != "materials" && key != "comment") return fail(key, "unknown key");
    if (auto materials = root.find("materials"); materials != root.end()) {
      if (!materials->is_array()) return fail("materials", "expected a list, found " + codec::json_kind(*materials));
      for (size_t i = 0; i < materials->size(); ++i)
        if (!make_material((*materials)[i], "materials[" + std::to_string(i) + "]")) return false;
    }
    auto objects = root.find("objects");
    if (objects == root.end()) return fail("", "no \"objects\" list");
    if (!objects->is_array()) return fail("objects", "expected a list, found " + codec::json_kind(*objects));

    // Materials are made by now and objects come next, but no field is set until the last object
    // exists. That is what lets objects[0] refer to objects[5].
    for (size_t i = 0; i < objects->size(); ++i)
      if (!make_object((*objects)[i], "objects[" + std::to_string(i) + "]", parent_, "")) return false;
    for (const auto& p : pending_)
      if (!set_fields(p)) return false;
    // A separate pass after the last field is set, so the check sees the final state of the
    // components and not a half-filled one.
    for (const auto& p : pending_)
      if (!check_references(*p.component, p.where)) return false;

    // Everything is in place: now the materials go to the library and the
    // top-level objects may come alive.
    for (auto& m : pending_materials_) world_.add_asset(std::move(m));
    // An object with "shown": false simply stays hidden. This comes after the materials are added,
    // so code that runs on showing can already find them by name.
    for (auto& [object, shown] : top_level_) object->set_active(shown);
    return true;
  }

  // Undoes a failed load: the objects made so far go, with their children.
  void discard() {
    // Objects that already stood under the parent are not in this list, so they survive a failed
    // load. One that has been destroyed meanwhile is skipped.
    for (auto& [object, shown] : top_level_)
      if (!object->destroyed()) world_.destroy_immediate(*object);
    top_level_.clear();
  }

  const std::string& error() const { return error_; }

 private:
  // Records the message and returns false, so a caller can fail in one statement. The place is
  // left out for errors of the root; otherwise the text reads like "level.json: objects[0].name:
  // expected ...".
  bool fail(const std::string& where, const std::string& what) {
    error_ = source_ + ": " + (where.empty() ? std::string() : where + ": ") + what;
    return false;
  }

  // A material goes to the world's asset library under its name (replacing
  // one of the same name), so renderers of any file can name it.
  bool make_material(const json& j, const std::string& where) {
    if (!j.is_object()) return fail(where, "expected an object, found " + codec::json_kind(j));
    for (const auto& [key, value] : j.items())
      if (key != "name" && key != "shader" && key != "color" && key != "texture" && key != "comment")
        return fail(where + "." + key, "unknown key");
    auto name = j.find("name");
    if (name == j.end()) return fail(where, "no \"name\"");
    if (!name->is_string() || name->get<std::string>().empty())
      return fail(where + ".name", "expected a non-empty string, found " + codec::json_kind(*name));
    // Until the load succeeds the material is held just by the resolver and the pending list, so a
    // failure leaves the world's library as it was.
    auto material = std::make_shared<Material>(name->get<std::string>());
    const json shader = j.contains("shader") ? j["shader"] : json("Standard");
    // The codecs return an error text, or an empty optional on success. The resolver is passed
    // because a shader is given by name.
    if (auto err = FieldCodec<AssetRef<Shader>>::from_json(shader, material->shader, &resolver_))
      return fail(where + ".shader", *err);
    if (auto c = j.find("color"); c != j.end())
      if (auto err = FieldCodec<Color>::from_json(*c, material->color, nullptr)) return fail(where + ".color", *err);
    if (auto t = j.find("texture"); t != j.end())
      if (auto err = FieldCodec<AssetRef<Texture>>::from_json(*t, material->main_texture, &resolver_))
        return fail(where + ".texture", *err);
    resolver_.add_material(material);
    // The resolver has its own share by now; moving the pointer away before that call would hand
    // it a null material.
    pending_materials_.push_back(std::move(material));
    return true;
  }

  static std::optional<std::string> read_vector(const json& j, Vector3& v) { return FieldCodec<Vector3>::from_json(j, v, nullptr); }

  // Makes one object and, by calling itself, its children. The object's own values are read and
  // checked before it is created, but a bad component or child is found afterwards and leaves a
  // partly built tree for discard.
  bool make_object(const json& j, const std::string& where, Transform* parent, const std::string& parent_path) {
    if (!j.is_object()) return fail(where, "expected an object, found " + codec::json_kind(j));
    static const char* const known[] = {"name",  "tag",   "layer",      "shown",    "position",
                                        "rotation", "scale", "components", "children", "comment"};
    for (const auto& [key, value] : j.items()) {
      bool ok = false;
      for (const char* k : known) ok = ok || key == k;
      if (!ok) return fail(where + "." + key, "unknown key");
    }
    auto name = j.find("name");
    if (name == j.end()) return fail(where, "no \"name\"");
    if (!name->is_string() || name->get<std::string>().empty())
      return fail(where + ".name", "expected a non-empty string, found " + codec::json_kind(*name));
    const std::string object_name = name->get<std::string>();
    // The slash separates the steps of a path, so "A/B" as a name could not be told from a child B
    // of A.
    if (object_name.find('/') != std::string::npos) return fail(where + ".name", "a name cannot contain '/'");

    bool shown = true;
    if (auto s = j.find("shown"); s != j.end()) {
      if (!s->is_boolean()) return fail(where + ".shown", "expected true or false, found " + codec::json_kind(*s));
      shown = s->get<bool>();
    }
    std::string tag = "Untagged";
    if (auto t = j.find("tag"); t != j.end()) {
      if (!t->is_string()) return fail(where + ".tag", "expected a string, found " + codec::json_kind(*t));
      tag = t->get<std::string>();
    }
    int layer = 0;
    if (auto l = j.find("layer"); l != j.end()) {
      // The range is tested on 64 bits before narrowing: 4294967296 cut down to a 32-bit int would
      // become 0 and pass as a valid layer.
      if (!l->is_number_integer() || l->get<std::int64_t>() < 0 || l->get<std::int64_t>() > 31)
        return fail(where + ".layer", "expected a layer number 0 to 31");
      layer = l->get<int>();
    }
    Vector3 position{}, rotation{}, scale{1, 1, 1};
    if (auto p = j.find("position"); p != j.end())
      if (auto err = read_vector(*p, position)) return fail(where + ".position", *err);
    if (auto r = j.find("rotation"); r != j.end())
      if (auto err = read_vector(*r, rotation)) return fail(where + ".rotation", *err);
    if (auto s = j.find("scale"); s != j.end())
      if (auto err = read_vector(*s, scale)) return fail(where + ".scale", *err);

    GameObject& o = world_.create_object(object_name, parent);
    // Children are made with the transform of their new parent, so they differ from parent_ and
    // just the outermost calls match. This holds for a null parent_ too.
    const bool top = parent == parent_;
    // Top-level objects wait hidden until the whole file is in; their
    // children take their own state at once, which is harmless under a
    // hidden parent.
    if (top) top_level_.emplace_back(&o, shown);
    // The object is already in top_level_ at this point, so whatever fails from here on, discard
    // can reach it.
    o.set_active(top ? false : shown);
    o.set_tag(tag);
    o.set_layer(layer);
    o.transform().set_local_position(position);
    o.transform().set_local_euler_angles(rotation);
    o.transform().set_local_scale(scale);
    // The path starts at the file's top level and leaves out the given parent: a Door in House is
    // "House/Door" wherever the file is loaded.
    const std::string path = parent_path.empty() ? object_name : parent_path + "/" + object_name;
    resolver_.add(path, o);

    if (auto comps = j.find("components"); comps != j.end()) {
      if (!comps->is_array()) return fail(where + ".components", "expected a list, found " + codec::json_kind(*comps));
      for (size_t i = 0; i < comps->size(); ++i)
        if (!make_component(o, (*comps)[i], where + ".components[" + std::to_string(i) + "]")) return false;
    }
    if (auto kids = j.find("children"); kids != j.end()) {
      if (!kids->is_array()) return fail(where + ".children", "expected a list, found " + codec::json_kind(*kids));
      // The recursion is as deep as the file is nested, which load_scene_json limits before a
      // Loader is made.
      for (size_t i = 0; i < kids->size(); ++i)
        if (!make_object((*kids)[i], where + ".children[" + std::to_string(i) + "]", &o.transform(), path)) return false;
    }
    return true;
  }

  // Creates a component from its registered type name and attaches it with its default field
  // values. The values from the file follow in set_fields, once the other objects exist.
  bool make_component(GameObject& o, const json& j, const std::string& where) {
    if (!j.is_object()) return fail(where, "expected an object, found " + codec::json_kind(j));
    for (const auto& [key, value] : j.items())
      if (key != "type" && key != "enabled" && key != "fields" && key != "comment")
        return fail(where + "." + key, "unknown key");
    auto type = j.find("type");
    if (type == j.end()) return fail(where, "no \"type\"");
    if (!type->is_string()) return fail(where + ".type", "expected a type name, found " + codec::json_kind(*type));
    const TypeInfo* info = TypeRegistry::global().find(type->get<std::string>());
    if (!info) return fail(where + ".type", "unknown component type \"" + type->get<std::string>() + "\"");
    // A type can be registered without a create function; it is known by name but has to be added
    // by code.
    if (!info->create) return fail(where + ".type", "component type \"" + info->name + "\" cannot be made from scene data");
    auto component = info->create();
    if (auto e = j.find("enabled"); e != j.end()) {
      if (!e->is_boolean()) return fail(where + ".enabled", "expected true or false, found " + codec::json_kind(*e));
      // Set before attaching, so the component arrives on its object already in the state the file
      // asks for.
      component->set_enabled(e->get<bool>());
    }
    const json* fields = nullptr;
    if (auto f = j.find("fields"); f != j.end()) {
      if (!f->is_object()) return fail(where + ".fields", "expected an object, found " + codec::json_kind(*f));
      fields = &*f;
    }
    Component& attached = o.attach(std::move(component));
    // Queued even without fields: a required reference that the file leaves out must still be
    // caught by check_references.
    pending_.push_back({&attached, fields, where});
    return true;
  }

  bool set_fields(const PendingFields& p) {
    if (!p.fields) return true;
    const TypeInfo& info = p.component->type_info();
    // nlohmann::json sorts object keys by default, so fields are set in alphabetical order and not
    // in the order of the file. A field's setter must not count on another field having been set
    // first.
    for (const auto& [name, value] : p.fields->items()) {
      const std::string where = p.where + ".fields." + name;
      const FieldInfo* field = info.field(name);
      // The object's path as well as the place in the file: list indices
      // are hard to count by eye in a deep file.
      const std::string on = " (on " + p.component->game_object().path() + ")";
      if (!field) return fail(where, "unknown field of " + info.name + on);
      // A class-wide field belongs to no scene: scene data must not reset it.
      if (field->is_static) return fail(where, "is class-wide and cannot be set from scene data" + on);
      // When the resolver knows more, such as a name shared by several objects, its text takes the
      // place of the codec's general one.
      if (auto err = field->set_json(p.component, value, &resolver_))
        return fail(where, (resolver_.problem().empty() ? *err : resolver_.problem()) + on);
    }
    return true;
  }

  // Fails on the first required reference that is still empty, whether the file left it out or set
  // it to nothing. Optional and class-wide references are passed over.
  bool check_references(const Component& c, const std::string& where) {
    const TypeInfo& info = c.type_info();
    for (const auto& f : info.fields) {
      if (!f.is_reference || f.optional || f.is_static) continue;
      const std::string what = c.type_name() + "." + f.name + " on " + c.game_object().path();
      if (f.is_list) {
        // An empty list passes, since it has no element to check. In a list of three whose second
        // entry is empty, the error names element 1, counted from 0 as in the file's paths.
        const size_t n = f.size(&c);
        for (size_t i = 0; i < n; ++i)
          if (!f.object_at(&c, i))
            return fail(where + ".fields." + f.name + "[" + std::to_string(i) + "]",
                        "required reference " + what + " (element " + std::to_string(i) + ") is not set");
      } else if (!f.object_at(&c, 0)) {
        return fail(where + ".fields." + f.name, "required reference " + what + " is not set");
      }
    }
    return true;
  }

  World& world_;
  std::string source_;
  Transform* parent_;
  FileResolver resolver_;
  std::vector<std::pair<GameObject*, bool>> top_level_;  // and whether each is shown
  std::vector<PendingFields> pending_;
  std::vector<std::shared_ptr<Material>> pending_materials_;
  std::string error_;
};

// The common end of a failed load: logs the message, copies it out if the caller gave a string,
// and returns false for the caller to pass on. A successful load leaves that string untouched.
bool report(World& world, const std::string& message, std::string* error) {
  world.log().error("Scene data not loaded: " + message);
  if (error) *error = message;
  return false;
}

// The file's path serves as the source name, so it opens the messages of the later steps as well.
bool load_file(World& world, const std::filesystem::path& file, std::string* error, Transform* parent) {
  std::string problem;
  const std::optional<std::string> text = platform::read_outside_file(file, problem);
  if (!text) return report(world, file.string() + ": " + problem, error);
  return load_scene_text(world, *text, file.string(), error, parent);
}

}  // namespace

bool load_scene_json(World& world, const nlohmann::json& root, std::string_view source, std::string* error,
                     Transform* parent) {
  // Checked before anything is made, because the Loader walks children recursively and a very deep
  // tree could use up the stack.
  if (platform::json_deeper_than(root))
    return report(world,
                  std::string(source) + ": nested more than " + std::to_string(platform::kMaxJsonDepth) + " levels deep",
                  error);
  // Declared outside the try block so that discard can still reach the objects after an exception.
  Loader loader(world, std::string(source), parent);
  bool ok = false;
  std::string message;
  try {
    ok = loader.load(root);
    // Copied on success too, where it is empty and goes unused.
    message = loader.error();
  } catch (const std::exception& e) {
    // An exception counts as a failed load: it becomes a message and takes the same way through
    // discard as an ordinary error.
    message = std::string(source) + ": " + e.what();
  } catch (...) {
    message = std::string(source) + ": unexpected error";
  }
  if (ok) return true;
  // The undo comes before the report, so by the time the error is logged the objects of this load
  // are gone.
  loader.discard();
  return report(world, message, error);
}

bool load_scene_text(World& world, std::string_view text, std::string_view source, std::string* error,
                     Transform* parent) {
  json root;
  try {
    // A syntax error ends here with the world unchanged, since no Loader exists yet.
    root = platform::parse_json(text);
  } catch (const json::exception& e) {
    return report(world, std::string(source) + ": " + codec::json_error_text(e), error);
  }
  return load_scene_json(world, root, source, error, parent);
}

bool load_scene_file(World& world, Scene& scene, const std::filesystem::path& file, std::string* error) {
  // create_object is given no scene, so the scene passed in cannot direct where the objects go; it
  // is compared with the active one, and a mismatch is refused before the file is read.
  if (world.active_scene() != &scene)
    return report(world, file.string() + ": the scene \"" + scene.name() + "\" is not the one being filled", error);
  return load_file(world, file, error, nullptr);
}

bool load_scene_file_into(World& world, Transform& parent, const std::filesystem::path& file, std::string* error) {
  // The file's top-level objects become children of this transform, and just they are removed if
  // the load fails.
  return load_file(world, file, error, &parent);
}

}  // namespace engine
