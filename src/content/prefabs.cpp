/*
 * Turns prefab placements in a level's JSON into full objects before the scene loader sees them.
 * Prefab files are read into a map by file name, then the level's object tree is walked and each
 * placement is swapped in place for a merged copy. The walk carries two strings: the JSON place,
 * used in messages, and the object path, used to resolve relative references. Errors travel up as
 * false plus a message, and the first one stops the walk. Entries of a wrong kind outside
 * placements mostly pass through for the scene loader to report.
 */
#include "content/prefabs.h"

#include <algorithm>
#include <optional>

#include "platform/engine/field_codec.h"
#include "platform/files/json_text.h"
#include "platform/files/outside_file.h"
#include "platform/json_limits.h"

namespace content {

namespace {

// Keys of a placement that replace the prefab's own.
constexpr std::string_view kReplaced[] = {"name", "position", "rotation", "scale", "shown", "tag", "layer", "comment"};

bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Declared ahead because it and expand_children call each other, one level deeper each time.
bool expand_object(nlohmann::json& object, const Prefabs& prefabs, const std::string& place, const std::string& parent,
                   std::string* error);

// The object path of a child of `parent` (empty: a top-level object).
std::string path_of(const nlohmann::json& object, const std::string& parent) {
  std::string name;
  if (object.is_object()) {
    auto it = object.find("name");
    if (it != object.end() && it->is_string()) name = it->get<std::string>();
  }
  return parent.empty() ? name : parent + "/" + name;
}

bool expand_children(nlohmann::json& object, const Prefabs& prefabs, const std::string& place, const std::string& path,
                     std::string* error) {
  auto it = object.find("children");
  if (it == object.end() || !it->is_array()) return true;  // the scene loader reports a wrong kind
  // Expanding an entry replaces it in place and never changes this list's length, so the index
  // stays good.
  for (size_t i = 0; i < it->size(); ++i)
    if (!expand_object((*it)[i], prefabs, place + ".children[" + std::to_string(i) + "]", path, error)) return false;
  return true;
}

// A field value "." names the copy itself and "./Part" a part of it: both
// become paths from the top of the level file.
void resolve_relative(nlohmann::json& value, const std::string& root) {
  // With root "Yard/Soldier1", "." becomes "Yard/Soldier1" and "./Gun" becomes
  // "Yard/Soldier1/Gun": substr(1) drops the dot and keeps the slash. Other strings stay as they
  // are.
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text == ".") value = root;
    else if (text.rfind("./", 0) == 0) value = root + text.substr(1);
  } else if (value.is_array() || value.is_object()) {
    for (auto& v : value) resolve_relative(v, root);
  }
}

// Plain children of a placement resolve against the enclosing copy's path, not their own. Nested
// placements were expanded earlier, so their references are already full paths and pass through
// unchanged.
void resolve_relative_fields(nlohmann::json& object, const std::string& root) {
  if (!object.is_object()) return;
  if (auto it = object.find("components"); it != object.end() && it->is_array())
    for (auto& c : *it)
      if (c.is_object() && c.contains("fields")) resolve_relative(c["fields"], root);
  if (auto it = object.find("children"); it != object.end() && it->is_array())
    for (auto& child : *it) resolve_relative_fields(child, root);
}

// Merges field by field: a named field's value is replaced whole, even a list, and the component's
// other fields keep the prefab's values.
bool apply_overrides(nlohmann::json& copy, const nlohmann::json& overrides, const std::string& place,
                     const std::string& prefab, std::string* error) {
  if (!overrides.is_object()) return fail(error, place + ": expected an object of component types");
  nlohmann::json* components = copy.contains("components") ? &copy["components"] : nullptr;
  for (const auto& [type, fields] : overrides.items()) {
    const std::string at = place + "." + type;
    if (!fields.is_object()) return fail(error, at + ": expected an object of fields");
    nlohmann::json* target = nullptr;
    if (components && components->is_array())
      for (auto& c : *components)
        if (c.is_object() && c.value("type", std::string()) == type) {
          target = &c;
          break;
        }
    if (!target) return fail(error, at + ": the prefab \"" + prefab + "\" has no " + type + " component");
    // Indexing creates "fields" when the prefab's component has none.
    for (const auto& [name, value] : fields.items()) (*target)["fields"][name] = value;
  }
  return true;
}

bool expand_object(nlohmann::json& object, const Prefabs& prefabs, const std::string& place, const std::string& parent,
                   std::string* error) {
  if (!object.is_object()) return true;  // the scene loader reports it
  std::string path = path_of(object, parent);
  auto name_it = object.find("prefab");
  if (name_it == object.end()) return expand_children(object, prefabs, place, path, error);
  if (!name_it->is_string()) return fail(error, place + ".prefab: expected a prefab name");
  const std::string prefab = name_it->get<std::string>();
  auto found = prefabs.find(prefab);
  if (found == prefabs.end()) return fail(error, place + ".prefab: no prefab named \"" + prefab + "\"");
  // The path has to be right before the children are expanded, since theirs are built on it. A
  // nameless placement under "Yard" of a prefab named "Soldier" gets "Yard/Soldier".
  if (!object.contains("name")) path = path_of(found->second, parent);  // the copy keeps the prefab's name

  // The placement's own children first; the prefab's are taken as they
  // are, so a prefab can never copy itself without end.
  if (!expand_children(object, prefabs, place, path, error)) return false;
  // A deep copy, so merging leaves the shared prefab untouched for the next placement.
  nlohmann::json copy = found->second;
  // Keys come in alphabetical order, so "components" is appended before "overrides" is applied.
  // The prefab's own components stand first in the list and so match first.
  for (const auto& [key, value] : object.items()) {
    if (key == "prefab") continue;
    if (key == "overrides") {
      if (!apply_overrides(copy, value, place + ".overrides", prefab, error)) return false;
    } else if (key == "components" || key == "children") {
      if (!value.is_array()) return fail(error, place + "." + key + ": expected a list");
      // Indexing yields null when the prefab has no such list; it becomes an empty list before the
      // appends.
      nlohmann::json& list = copy[key];
      if (list.is_null()) list = nlohmann::json::array();
      for (const auto& v : value) list.push_back(v);
    } else if (std::find(std::begin(kReplaced), std::end(kReplaced), key) != std::end(kReplaced)) {
      copy[key] = value;
    } else {
      // Refusing unknown keys makes a misspelt "postion" an error instead of a silently ignored
      // setting.
      return fail(error, place + "." + key + ": unknown key of a prefab placement");
    }
  }
  // Runs after the merge so that references in overrides and added components are resolved too.
  resolve_relative_fields(copy, path);
  object = std::move(copy);
  return true;
}

}  // namespace

// Each prefab is keyed by its file name without the extension: soldier.json becomes "soldier". On
// failure the prefabs read so far stay in the map, and read_prefabs carries on with them.
bool load_prefabs(const std::filesystem::path& folder, Prefabs& prefabs, std::string* error) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".json") continue;
    const std::string name = entry.path().filename().string();
    std::string problem;
    const std::optional<std::string> text = platform::read_outside_file(entry.path(), problem);
    if (!text) return fail(error, name + ": " + problem);
    nlohmann::json root;
    try {
      root = platform::parse_json(*text);
    } catch (const nlohmann::json::exception& e) {
      return fail(error, name + ": " + engine::codec::json_error_text(e));
    }
    // The functions above recurse once per nesting level, so the depth is limited before a prefab
    // is stored.
    if (platform::json_deeper_than(root)) return fail(error, name + ": nested too deeply");
    if (!root.is_object() || !root.contains("object") || !root["object"].is_object())
      return fail(error, name + ": expected {\"object\": {...}}");
    if (root["object"].contains("prefab")) return fail(error, name + ": object.prefab: a prefab cannot copy another");
    prefabs[entry.path().stem().string()] = root["object"];
  }
  // A folder that can't be opened gives an iterator already at its end, so the loop is skipped and
  // the error shows up here.
  if (ec) return fail(error, folder.filename().string() + ": cannot be read");
  return true;
}

// On failure `root` may be partly expanded, so the caller must not load it; load_level returns at
// once.
bool expand_prefabs(nlohmann::json& root, const Prefabs& prefabs, std::string_view source, std::string* error) {
  if (!root.is_object()) return true;
  auto it = root.find("objects");
  if (it == root.end() || !it->is_array()) return true;
  for (size_t i = 0; i < it->size(); ++i)
    if (!expand_object((*it)[i], prefabs, std::string(source) + ": objects[" + std::to_string(i) + "]", "", error))
      return false;
  return true;
}

}  // namespace content
