/*
 * Turns a console word into a Target and a Target into the live component it addresses.
 * parse_target cuts the word by position alone and never looks at the world, so a well-formed word
 * may still name a class, object or member that does not exist. find_target_component takes the
 * type its caller has already looked up and checks neither the member nor the index. Both set
 * error only when they fail.
 */
#include "app/console_targets.h"

#include "app/console_text.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/world.h"

namespace app {

std::string Target::text() const {
  std::string out = class_name;
  if (object_path) out += "@" + printable_word(*object_path);
  out += "." + member;
  if (index) out += "[" + std::to_string(*index) + "]";
  return out;
}

std::optional<Target> parse_target(std::string_view word, std::string& error) {
  Target t;
  const size_t at = word.find('@');
  const size_t first_dot = word.find('.');
  std::string_view rest;
  // An @ counts only before the first dot: in A.b@c it stays part of the member name.
  if (at != std::string_view::npos && (first_dot == std::string_view::npos || at < first_dot)) {
    // Object names may hold dots; member names never do.
    t.class_name = word.substr(0, at);
    const size_t last_dot = word.rfind('.');
    if (last_dot == std::string_view::npos || last_dot < at) {
      error = "expected Class@Object.member, got " + printable_word(word);
      return std::nullopt;
    }
    t.object_path = std::string(word.substr(at + 1, last_dot - at - 1));
    if (t.object_path->empty()) {
      error = "no object path after @ in " + printable_word(word);
      return std::nullopt;
    }
    rest = word.substr(last_dot + 1);
  } else {
    if (first_dot == std::string_view::npos) {
      error = "expected Class.member, got " + printable_word(word);
      return std::nullopt;
    }
    t.class_name = word.substr(0, first_dot);
    rest = word.substr(first_dot + 1);
  }
  if (t.class_name.empty()) {
    error = "no class name in " + printable_word(word);
    return std::nullopt;
  }
  // For ammo[2] the bracket is at 4 of 7 characters, so the index text is 7 - 4 - 2 = 1 character
  // long. Testing the last character first keeps that length from going below zero, and ammo[]
  // fails because parse_integer refuses empty text.
  if (const size_t open = rest.find('['); open != std::string_view::npos) {
    if (rest.back() != ']') {
      error = "expected [index] at the end of " + printable_word(word);
      return std::nullopt;
    }
    auto index = parse_integer(rest.substr(open + 1, rest.size() - open - 2));
    if (!index || *index < 0) {
      error = "the index in " + printable_word(word) + " is not a whole number of 0 or more";
      return std::nullopt;
    }
    t.index = static_cast<size_t>(*index);
    rest = rest.substr(0, open);
  }
  if (rest.empty()) {
    error = "no member name in " + printable_word(word);
    return std::nullopt;
  }
  t.member = rest;
  return t;
}

engine::Component* find_target_component(engine::World& world, const engine::TypeInfo& type, const Target& target,
                                         std::string& error) {
  // Matches the exact type record, so a component of a derived class with its own record is passed
  // over.
  auto is_of_type = [&](const engine::Component& c) { return !c.destroyed() && &c.type_info() == &type; };
  if (target.object_path) {
    engine::GameObject* object = world.find_object(*target.object_path);
    if (!object) {
      error = "no object named " + printable_word(*target.object_path);
      return nullptr;
    }
    for (const auto& c : object->components())
      if (is_of_type(*c)) return c.get();
    error = "object " + printable_word(*target.object_path) + " has no " + type.name;
    return nullptr;
  }
  // A declared instance is final: when it is unset, the scene is not searched.
  if (type.instance) {
    if (engine::Component* c = type.instance()) return c;
    error = type.name + ".Instance is not set";
    return nullptr;
  }
  const auto objects = world.all_objects();
  for (bool shown : {true, false})
    for (engine::GameObject* o : objects)
      if (o->active_in_hierarchy() == shown)
        for (const auto& c : o->components())
          if (is_of_type(*c)) return c.get();
  error = "no " + type.name + " in the scene";
  return nullptr;
}

}  // namespace app
