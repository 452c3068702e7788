#pragma once
// What `get`, `set`, `shown` and `call` address: `Class.member`,
// `Class.member[i]` and `Class@Object/Path.member`, resolved against the
// field tables and the world's objects.
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Component;
class World;
class TypeInfo;
}  // namespace engine

namespace app {

struct Target {
  std::string class_name;
  std::optional<std::string> object_path;  // given with `@`
  std::string member;
  std::optional<size_t> index;  // given with `[i]`

  // "Class.member" or "Class.member[i]" as answers print it (an object
  // path given with `@` is kept, so the answer names what was asked).
  std::string text() const;
};

// Parses a target word; on failure returns nothing and sets `error`.
std::optional<Target> parse_target(std::string_view word, std::string& error);

// The component a target reaches: the one on the object given with `@`,
// else the class-wide instance when the type declares one, else the first
// component of the type on a shown object, then on a hidden one. Returns
// nullptr and sets `error` when there is none.
engine::Component* find_target_component(engine::World& world, const engine::TypeInfo& type, const Target& target,
                                         std::string& error);

}  // namespace app
