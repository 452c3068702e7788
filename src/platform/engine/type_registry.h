#pragma once
// The field table of every component type, declared once per type:
//
//   static void describe(engine::TypeBuilder<Gamemanager>& t) {
//     t.instance(&Gamemanager::instance)
//      .field("MainMenu", &Gamemanager::MainMenu)
//      .static_field("isLevel", &Gamemanager::isLevel)
//      .method("Play", &Gamemanager::Play)
//      .method("LevelS", &Gamemanager::LevelS)
//      .routine("FirstScene", &Gamemanager::FirstScene);
//   }
//
// The same table feeds scene-data loading, the console's get/set/call,
// scheduled calls and routines started by name, message sending, the
// required-reference check and reports of missing references.
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/component.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/routine.h"

namespace engine {

class Component;

// What a field's value type can do, as plain functions over the value's
// address: one table per value type, shared by every component type that has
// such a field, so that declaring a field compiles no code of its own.
struct FieldOps {
  std::string (*to_text)(const void* value);
  // The writes return an error message, or nothing on success.
  std::optional<std::string> (*from_text)(void* value, std::string_view text, RefResolver* r);
  std::optional<std::string> (*from_json)(void* value, const nlohmann::json& j, RefResolver* r);
  std::optional<std::string> (*set_element)(void* value, size_t i, std::string_view text, RefResolver* r);
  size_t (*size)(const void* value);
  std::string (*element_text)(const void* value, size_t i);
  GameObject* (*object_at)(const void* value, size_t i);
  bool (*owns_address)(const void* value, const void* address);
  void (*remap)(void* value, const RefRemap& remap);
};

template <class F>
inline constexpr FieldOps kFieldOps{
    [](const void* v) { return FieldCodec<F>::to_text(*static_cast<const F*>(v)); },
    [](void* v, std::string_view text, RefResolver* r) { return FieldCodec<F>::from_text(text, *static_cast<F*>(v), r); },
    [](void* v, const nlohmann::json& j, RefResolver* r) { return FieldCodec<F>::from_json(j, *static_cast<F*>(v), r); },
    [](void* v, size_t i, std::string_view text, RefResolver* r) -> std::optional<std::string> {
      if constexpr (FieldCodec<F>::is_list)
        return FieldCodec<F>::set_element(*static_cast<F*>(v), i, text, r);
      else
        return std::string("is not a list");
    },
    [](const void* v) { return FieldCodec<F>::size(*static_cast<const F*>(v)); },
    [](const void* v, size_t i) { return FieldCodec<F>::element_text(*static_cast<const F*>(v), i); },
    [](const void* v, size_t i) { return FieldCodec<F>::object_at(*static_cast<const F*>(v), i); },
    [](const void* v, const void* a) { return FieldCodec<F>::owns_address(*static_cast<const F*>(v), a); },
    [](void* v, const RefRemap& m) { FieldCodec<F>::remap(*static_cast<F*>(v), m); },
};

struct FieldInfo {
  std::string name;
  std::string type_name;  // for errors and inspectors: "int", "float", "GameObject", "list of float"...
  bool is_static = false;
  bool is_list = false;
  bool is_reference = false;  // a scene reference (or a list of them)
  bool optional = false;      // a reference that may stay unset (scene loading checks the others)

  // The value in a component: `find` reads the member pointer (or, for a
  // class-wide field, the variable's address) kept in `where`. A read-only
  // computed value (a property) has `read` instead.
  void* (*find)(Component* c, const void* where) = nullptr;
  alignas(std::max_align_t) unsigned char where[16] = {};
  const FieldOps* ops = nullptr;
  std::function<std::string(const Component*)> read;
  // Called on the owner after every successful write through the table
  // (TypeBuilder::after_set).
  std::function<void(Component*)> after_write;

  std::string get_text(const Component* c) const;
  // The writes return an error message, or nothing on success.
  std::optional<std::string> set_text(Component* c, std::string_view text, RefResolver* r) const;
  std::optional<std::string> set_json(Component* c, const nlohmann::json& j, RefResolver* r) const;
  // Sets element i of a list field (an error for other fields).
  std::optional<std::string> set_element(Component* c, size_t i, std::string_view text, RefResolver* r) const;
  size_t size(const Component* c) const;  // list length (1 for a plain field)
  std::string element_text(const Component* c, size_t i) const;
  // The scene object a reference field (or list element) points at, if any.
  GameObject* object_at(const Component* c, size_t i) const;
  // True when `address` is this field, or one element of it (for reports).
  bool owns_address(const Component* c, const void* address) const;
  // Points references into a copied hierarchy at the copies.
  void remap(Component* c, const RefRemap& m) const;

 private:
  void* value(const Component* c) const { return find(const_cast<Component*>(c), where); }
  std::optional<std::string> wrote(Component* c, std::optional<std::string> error) const;
};

struct MethodInfo {
  std::string name;
  enum class Params { none, integer, real, flag } params = Params::none;
  std::function<void(Component*, const MethodArg&)> call;
};

class TypeInfo {
 public:
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::function<std::unique_ptr<Component>(const Component&)> clone;
  std::function<Component*()> instance;  // the class-wide instance, if the type has one
  PhaseMask phases = kAllPhases;         // the passes it takes part in (overridden_phases)
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::map<std::string, std::function<Routine(Component*)>, std::less<>> routines;

  const FieldInfo* field(std::string_view field_name) const;
  const MethodInfo* method(std::string_view method_name) const;
  // "field" of the first reference field that holds `address`, or "".
  std::string field_holding(const Component* c, const void* address) const;
};

class TypeRegistry {
 public:
  static TypeRegistry& global();

  template <class T>
  TypeInfo& add(std::string name);

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  std::vector<const TypeInfo*> all() const;

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> by_name_;
  std::map<std::type_index, TypeInfo*> by_type_;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class F>
  TypeBuilder& field(std::string name, F T::*member) {
    using Member = F T::*;
    FieldInfo f = make_field<F>(std::move(name), member);
    f.find = [](Component* c, const void* where) -> void* {
      Member m;
      std::memcpy(&m, where, sizeof m);
      return &(static_cast<T*>(c)->*m);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  // A reference the component tests before use, so scene data may leave it unset.
  template <class F>
  TypeBuilder& optional_field(std::string name, F T::*member) {
    field(std::move(name), member);
    info_.fields.back().optional = true;
    return *this;
  }

  // After every successful write through the table to a field declared so
  // far (scene data, the console), calls fn on the component: for types that
  // mirror their fields elsewhere.
  TypeBuilder& after_set(void (T::*fn)()) {
    for (FieldInfo& f : info_.fields) {
      if (f.is_static || f.after_write) continue;
      f.after_write = [fn](Component* c) { (static_cast<T*>(c)->*fn)(); };
    }
    return *this;
  }

  // A class-wide field (a static member or any variable that outlives scenes).
  template <class F>
  TypeBuilder& static_field(std::string name, F* variable) {
    FieldInfo f = make_field<F>(std::move(name), variable);
    f.find = [](Component*, const void* where) -> void* {
      F* v;
      std::memcpy(&v, where, sizeof v);
      return v;
    };
    f.is_static = true;
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A read-only value computed by the component (a property).
  template <class F>
  TypeBuilder& property(std::string name, F (T::*getter)() const) {
    FieldInfo f;
    f.name = std::move(name);
    f.type_name = FieldCodec<F>::type_name();
    f.read = [getter](const Component* c) { return FieldCodec<F>::to_text((static_cast<const T*>(c)->*getter)()); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeBuilder& method(std::string name, void (T::*fn)()) {
    return add_method(std::move(name), MethodInfo::Params::none,
                      [fn](Component* c, const MethodArg&) { (static_cast<T*>(c)->*fn)(); });
  }
  TypeBuilder& method(std::string name, void (T::*fn)(int)) {
    return add_method(std::move(name), MethodInfo::Params::integer,
                      [fn](Component* c, const MethodArg& a) { (static_cast<T*>(c)->*fn)(arg_as_int(a)); });
  }
  TypeBuilder& method(std::string name, void (T::*fn)(float)) {
    return add_method(std::move(name), MethodInfo::Params::real,
                      [fn](Component* c, const MethodArg& a) { (static_cast<T*>(c)->*fn)(arg_as_float(a)); });
  }
  TypeBuilder& method(std::string name, void (T::*fn)(bool)) {
    return add_method(std::move(name), MethodInfo::Params::flag,
                      [fn](Component* c, const MethodArg& a) { (static_cast<T*>(c)->*fn)(arg_as_int(a) != 0); });
  }

  TypeBuilder& routine(std::string name, Routine (T::*fn)()) {
    info_.routines[std::move(name)] = [fn](Component* c) { return (static_cast<T*>(c)->*fn)(); };
    return *this;
  }

  // The class-wide instance that the console's `Class.field` and
  // `call Class.Method` reach.
  TypeBuilder& instance(Ref<T>* variable) {
    info_.instance = [variable]() -> Component* { return variable->get(); };
    return *this;
  }

  // Takes over the fields, methods and routines of a registered base type.
  template <class Base>
  TypeBuilder& inherit() {
    static_assert(std::is_base_of_v<Base, T>);
    const TypeInfo* base = TypeRegistry::global().find(typeid(Base));
    if (!base) {
      TypeRegistry::global().add<Base>(typeid(Base).name());
      base = TypeRegistry::global().find(typeid(Base));
    }
    for (const auto& f : base->fields) info_.fields.push_back(f);
    for (const auto& m : base->methods) info_.methods.push_back(m);
    for (const auto& [n, r] : base->routines) info_.routines[n] = r;
    return *this;
  }

  static int arg_as_int(const MethodArg& a) {
    if (auto* i = std::get_if<int>(&a)) return *i;
    if (auto* f = std::get_if<float>(&a)) return static_cast<int>(*f);
    if (auto* b = std::get_if<bool>(&a)) return *b ? 1 : 0;
    return 0;
  }
  static float arg_as_float(const MethodArg& a) {
    if (auto* f = std::get_if<float>(&a)) return *f;
    return static_cast<float>(arg_as_int(a));
  }

 private:
  template <class F, class Where>
  static FieldInfo make_field(std::string name, Where where) {
    static_assert(sizeof(Where) <= sizeof(FieldInfo::where) && std::is_trivially_copyable_v<Where>);
    using Codec = FieldCodec<F>;
    FieldInfo f;
    f.name = std::move(name);
    f.type_name = Codec::type_name();
    f.is_list = Codec::is_list;
    f.is_reference = Codec::is_reference;
    f.ops = &kFieldOps<F>;
    std::memcpy(f.where, &where, sizeof where);
    return f;
  }

  TypeBuilder& add_method(std::string name, MethodInfo::Params params, std::function<void(Component*, const MethodArg&)> fn) {
    info_.methods.push_back({std::move(name), params, std::move(fn)});
    return *this;
  }

  TypeInfo& info_;
};

template <class T>
TypeInfo& TypeRegistry::add(std::string name) {
  if (auto it = by_type_.find(typeid(T)); it != by_type_.end()) return *it->second;
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->type = typeid(T);
  info->phases = overridden_phases<T>();
  if constexpr (!std::is_abstract_v<T>) {
    if constexpr (std::is_default_constructible_v<T>) info->create = [] { return std::unique_ptr<Component>(new T()); };
    if constexpr (std::is_copy_constructible_v<T>)
      info->clone = [](const Component& c) { return std::unique_ptr<Component>(new T(static_cast<const T&>(c))); };
  }
  TypeInfo* raw = info.get();
  by_type_[typeid(T)] = raw;
  by_name_[std::move(name)] = std::move(info);
  TypeBuilder<T> builder(*raw);
  T::describe(builder);
  return *raw;
}

}  // namespace engine
