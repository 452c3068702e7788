#pragma once
// How each kind of field is read and written as console text and as scene
// data (JSON). One codec per value type; lists of any of them are lists.
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/asset.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace engine {

// Finds what references in scene data and console commands name.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // An object by path ("Canvas/MainMenu") or unique name; nullptr if none.
  virtual GameObject* find_object(std::string_view path) = 0;
  virtual std::shared_ptr<Asset> find_asset(std::type_index type, std::string_view name) = 0;
};

// Maps objects of a copied hierarchy to their copies (others map to themselves).
using RefRemap = std::function<GameObject*(GameObject*)>;

// A set of layers, one bit per layer 0..31.
struct LayerMask {
  std::uint32_t bits = 0;
  bool contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
  friend bool operator==(LayerMask a, LayerMask b) { return a.bits == b.bits; }
};

namespace codec {
std::string format_float(double v);  // up to 6 significant digits
std::string quote(std::string_view s);
std::optional<std::string> unquote(std::string_view s);  // accepts bare words too
std::optional<double> parse_number(std::string_view s);
// Finite and within the range of a float (scene data and the console refuse
// what would turn into infinity).
inline bool fits_float(double v) { return std::isfinite(v) && std::fabs(v) <= 3.4028234663852886e38; }
std::optional<std::vector<float>> parse_floats(std::string_view s, size_t count);  // "(1, 2, 3)" or "1 2 3"
std::string json_kind(const nlohmann::json& j);
// A parser error as a reader wants it: "line L, column C: what" for syntax
// errors, the bare message for the others (a number too large).
std::string json_error_text(const std::exception& e);
// Reads of JSON values for the codec templates below, so that this header
// needs only the JSON declarations. A name or null (null gives ""); other
// values give "expected <what>, found <kind>".
std::optional<std::string> json_name(const nlohmann::json& j, std::string& name, const char* what);
// The length of a list, or nothing when j is not a list.
std::optional<size_t> json_list_size(const nlohmann::json& j);
const nlohmann::json& json_at(const nlohmann::json& list, size_t i);
bool json_string(const nlohmann::json& j, std::string& out);
bool json_integer(const nlohmann::json& j, long long& out);
std::string object_text(const GameObject* o);  // name or none
}  // namespace codec

template <class T, class = void>
struct FieldCodec;

// Shared shape of a codec for a single (non-list) value.
template <class T>
struct ScalarCodec {
  static constexpr bool is_list = false;
  static size_t size(const T&) { return 1; }
  static std::string element_text(const T& v, size_t) { return FieldCodec<T>::to_text(v); }
  static GameObject* object_at(const T&, size_t) { return nullptr; }
  static bool owns_address(const T& v, const void* a) { return static_cast<const void*>(&v) == a; }
  static void remap(T&, const RefRemap&) {}
};

template <>
struct FieldCodec<int> : ScalarCodec<int> {
  static constexpr bool is_reference = false;
  static std::string type_name() { return "int"; }
  static std::string to_text(int v) { return std::to_string(v); }
  static std::optional<std::string> from_text(std::string_view s, int& v, RefResolver*) {
    auto n = codec::parse_number(s);
    if (!n || *n != std::trunc(*n)) return "expected an integer";
    if (*n < INT_MIN || *n > INT_MAX) return "expected an integer from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX);
    v = static_cast<int>(*n);
    return std::nullopt;
  }
  static std::optional<std::string> from_json(const nlohmann::json& j, int& v, RefResolver*);
};

template <>
struct FieldCodec<float> : ScalarCodec<float> {
  static constexpr bool is_reference = false;
  static std::string type_name() { return "float"; }
  static std::string to_text(float v) { return codec::format_float(v); }
  static std::optional<std::string> from_text(std::string_view s, float& v, RefResolver*) {
    auto n = codec::parse_number(s);
    if (!n || !codec::fits_float(*n)) return "expected a finite number";
    v = static_cast<float>(*n);
    return std::nullopt;
  }
  static std::optional<std::string> from_json(const nlohmann::json& j, float& v, RefResolver*);
};

template <>
struct FieldCodec<bool> : ScalarCodec<bool> {
  static constexpr bool is_reference = false;
  static std::string type_name() { return "bool"; }
  static std::string to_text(bool v) { return v ? "true" : "false"; }
  static std::optional<std::string> from_text(std::string_view s, bool& v, RefResolver*) {
    if (s == "true" || s == "1") v = true;
    else if (s == "false" || s == "0") v = false;
    else return "expected true or false";
    return std::nullopt;
  }
  static std::optional<std::string> from_json(const nlohmann::json& j, bool& v, RefResolver*);
};

template <>
struct FieldCodec<std::string> : ScalarCodec<std::string> {
  static constexpr bool is_reference = false;
  static std::string type_name() { return "string"; }
  static std::string to_text(const std::string& v) { return codec::quote(v); }
  static std::optional<std::string> from_text(std::string_view s, std::string& v, RefResolver*) {
    auto u = codec::unquote(s);
    if (!u) return "expected a string in double quotes";
    v = *u;
    return std::nullopt;
  }
  static std::optional<std::string> from_json(const nlohmann::json& j, std::string& v, RefResolver*);
};

template <>
struct FieldCodec<Vector3> : ScalarCodec<Vector3> {
  static constexpr bool is_reference = false;
  static std::string type_name() { return "Vector3"; }
  static std::string to_text(Vector3 v) {
    return "(" + codec::format_float(v.x) + ", " + codec::format_float(v.y) + ", " + codec::format_float(v.z) + ")";
  }
  static std::optional<std::string> from_text(std::string_view s, Vector3& v, RefResolver*) {
    auto f = codec::parse_floats(s, 3);
    if (!f) return "expected three numbers, as (x, y, z)";
    v = {(*f)[0], (*f)[1], (*f)[2]};
    return std::nullopt;
  }
  static std::optional<std::string> from_json(const nlohmann::json& j, Vector3& v, RefResolver*);
};

template <>
struct FieldCodec<Color> : ScalarCodec<Color> {
  static constexpr bool is_reference = false;
  static std::string type_name() { return "Color"; }
  static std::string to_text(Color c) {
    return "(" + codec::format_float(c.r) + ", " + codec::format_float(c.g) + ", " + codec::format_float(c.b) + ", " +
           codec::format_float(c.a) + ")";
  }
  static std::optional<std::string> from_text(std::string_view s, Color& c, RefResolver*) {
    auto f = codec::parse_floats(s, 4);
    if (!f) return "expected four numbers, as (r, g, b, a)";
    c = {(*f)[0], (*f)[1], (*f)[2], (*f)[3]};
    return std::nullopt;
  }
  static std::optional<std::string> from_json(const nlohmann::json& j, Color& c, RefResolver*);
};

template <>
struct FieldCodec<LayerMask> : ScalarCodec<LayerMask> {
  static constexpr bool is_reference = false;
  static std::string type_name() { return "LayerMask"; }
  static std::string to_text(LayerMask m) { return std::to_string(m.bits); }
  static std::optional<std::string> from_text(std::string_view s, LayerMask& m, RefResolver*) {
    auto n = codec::parse_number(s);
    if (!n || *n < 0 || *n > 4294967295.0) return "expected a layer mask (0 to 4294967295)";
    m.bits = static_cast<std::uint32_t>(*n);
    return std::nullopt;
  }
  // Scene data gives a mask as its number or as a list of layer numbers.
  static std::optional<std::string> from_json(const nlohmann::json& j, LayerMask& m, RefResolver*);
};

// References to scene objects, transforms and components. The referred
// thing is named by its object's path; a component is the first of its type
// on that object.
template <class T>
struct RefTarget {
  static T* from_object(GameObject& o) {
    if constexpr (std::is_same_v<T, GameObject>) return &o;
    else if constexpr (std::is_same_v<T, Transform>) return &o.transform();
    else return o.get_component<T>();
  }
  static GameObject* object_of(T* t) {
    if (!t) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) return t;
    else return &t->game_object();
  }
  static std::string type_name() {
    if constexpr (std::is_same_v<T, GameObject>) return "GameObject";
    else if constexpr (std::is_same_v<T, Transform>) return "Transform";
    else return "component";
  }
};

template <class T>
struct FieldCodec<Ref<T>> {
  static constexpr bool is_list = false;
  static constexpr bool is_reference = true;
  static std::string type_name() { return RefTarget<T>::type_name(); }
  static std::string to_text(const Ref<T>& r) { return codec::object_text(RefTarget<T>::object_of(r.get())); }
  static std::optional<std::string> resolve(std::string_view name, Ref<T>& r, RefResolver* resolver) {
    if (name == "none" || name.empty()) {
      r.reset();
      return std::nullopt;
    }
    GameObject* o = resolver ? resolver->find_object(name) : nullptr;
    if (!o) return "no object named \"" + std::string(name) + "\"";
    T* t = RefTarget<T>::from_object(*o);
    if (!t) return "object \"" + std::string(name) + "\" has no " + type_name() + " of the needed type";
    r.reset(t);
    return std::nullopt;
  }
  static std::optional<std::string> from_text(std::string_view s, Ref<T>& r, RefResolver* resolver) {
    auto name = codec::unquote(s);
    if (!name) return "expected an object name";
    return resolve(*name, r, resolver);
  }
  static std::optional<std::string> from_json(const nlohmann::json& j, Ref<T>& r, RefResolver* resolver) {
    std::string name;
    if (auto error = codec::json_name(j, name, "an object path")) return error;
    return resolve(name, r, resolver);
  }
  static size_t size(const Ref<T>&) { return 1; }
  static std::string element_text(const Ref<T>& r, size_t) { return to_text(r); }
  static GameObject* object_at(const Ref<T>& r, size_t) { return RefTarget<T>::object_of(r.get()); }
  static bool owns_address(const Ref<T>& r, const void* a) { return static_cast<const void*>(&r) == a; }
  static void remap(Ref<T>& r, const RefRemap& m) {
    GameObject* o = RefTarget<T>::object_of(r.get());
    if (!o) return;
    GameObject* mapped = m(o);
    if (mapped != o) r.reset(RefTarget<T>::from_object(*mapped));
  }
};

// Shared assets, named by their asset name.
template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static constexpr bool is_list = false;
  static constexpr bool is_reference = false;
  static std::string type_name() { return "asset"; }
  static std::string to_text(const std::shared_ptr<T>& a) { return a ? codec::quote(a->name()) : "none"; }
  static std::optional<std::string> resolve(std::string_view name, std::shared_ptr<T>& a, RefResolver* resolver) {
    if (name == "none" || name.empty()) {
      a.reset();
      return std::nullopt;
    }
    auto found = resolver ? resolver->find_asset(typeid(T), name) : nullptr;
    if (!found) return "no asset named \"" + std::string(name) + "\"";
    a = std::dynamic_pointer_cast<T>(found);
    if (!a) return "asset \"" + std::string(name) + "\" is of another kind";
    return std::nullopt;
  }
  static std::optional<std::string> from_text(std::string_view s, std::shared_ptr<T>& a, RefResolver* r) {
    auto name = codec::unquote(s);
    if (!name) return "expected an asset name";
    return resolve(*name, a, r);
  }
  static std::optional<std::string> from_json(const nlohmann::json& j, std::shared_ptr<T>& a, RefResolver* r) {
    std::string name;
    if (auto error = codec::json_name(j, name, "an asset name")) return error;
    return resolve(name, a, r);
  }
  static size_t size(const std::shared_ptr<T>&) { return 1; }
  static std::string element_text(const std::shared_ptr<T>& a, size_t) { return to_text(a); }
  static GameObject* object_at(const std::shared_ptr<T>&, size_t) { return nullptr; }
  static bool owns_address(const std::shared_ptr<T>&, const void*) { return false; }
  static void remap(std::shared_ptr<T>&, const RefRemap&) {}
};

template <class T>
struct FieldCodec<std::vector<T>> {
  using E = FieldCodec<T>;
  static constexpr bool is_list = true;
  static constexpr bool is_reference = E::is_reference;
  static std::string type_name() { return "list of " + E::type_name(); }
  static std::string to_text(const std::vector<T>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + E::to_text(v[i]);
    return out + "]";
  }
  // Console text for a list: "[a, b, c]" is not parsed; lists are set
  // element by element (`set Class.field[i] VALUE`) or from scene data.
  static std::optional<std::string> from_text(std::string_view, std::vector<T>&, RefResolver*) {
    return "set a list element by element: Class.field[i] VALUE";
  }
  static std::optional<std::string> from_json(const nlohmann::json& j, std::vector<T>& v, RefResolver* r) {
    const std::optional<size_t> count = codec::json_list_size(j);
    if (!count) return "expected a list, found " + codec::json_kind(j);
    std::vector<T> out;
    out.reserve(*count);
    for (size_t i = 0; i < *count; ++i) {
      T e{};
      if (auto err = E::from_json(codec::json_at(j, i), e, r)) return "element " + std::to_string(i) + ": " + *err;
      out.push_back(std::move(e));
    }
    v = std::move(out);
    return std::nullopt;
  }
  static size_t size(const std::vector<T>& v) { return v.size(); }
  static std::string element_text(const std::vector<T>& v, size_t i) { return i < v.size() ? E::to_text(v[i]) : "none"; }
  static GameObject* object_at(const std::vector<T>& v, size_t i) { return i < v.size() ? E::object_at(v[i], 0) : nullptr; }
  static bool owns_address(const std::vector<T>& v, const void* a) {
    if constexpr (E::is_reference)
      for (const auto& e : v)
        if (E::owns_address(e, a)) return true;
    return false;
  }
  static void remap(std::vector<T>& v, const RefRemap& m) {
    if constexpr (E::is_reference)
      for (auto& e : v) E::remap(e, m);
  }
  // Sets element i from text (the console's `set Class.field[i] VALUE`).
  static std::optional<std::string> set_element(std::vector<T>& v, size_t i, std::string_view s, RefResolver* r) {
    if (i >= v.size()) return "index " + std::to_string(i) + " is out of range (size " + std::to_string(v.size()) + ")";
    if constexpr (std::is_same_v<T, bool>) {
      bool b = v[i];
      auto err = E::from_text(s, b, r);
      if (!err) v[i] = b;
      return err;
    } else {
      return E::from_text(s, v[i], r);
    }
  }
};

}  // namespace engine
