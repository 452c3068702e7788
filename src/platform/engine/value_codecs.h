#pragma once
// Field codecs for the value types of the engine's models: Vector2 and
// enumerations with a table of names. They plug into FieldCodec like the
// core's own codecs, so the same field tables feed scene data and the
// console.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/field_codec.h"
#include "platform/engine/math.h"

namespace engine {

template <>
struct FieldCodec<Vector2> : ScalarCodec<Vector2> {
  static constexpr bool is_reference = false;
  static std::string type_name() { return "Vector2"; }
  static std::string to_text(Vector2 v) { return "(" + codec::format_float(v.x) + ", " + codec::format_float(v.y) + ")"; }
  static std::optional<std::string> from_text(std::string_view s, Vector2& v, RefResolver*) {
    auto f = codec::parse_floats(s, 2);
    if (!f) return "expected two numbers, as (x, y)";
    v = {(*f)[0], (*f)[1]};
    return std::nullopt;
  }
  static std::optional<std::string> from_json(const nlohmann::json& j, Vector2& v, RefResolver*);
};

// An enumeration whose values run 0, 1, 2... declares its names once:
//
//   template <> struct EnumNames<LightType> {
//     static constexpr const char* type = "LightType";
//     static constexpr std::array<std::string_view, 3> names{"directional", "point", "spot"};
//   };
//
// Scene data and the console then write the value by name (scene data may
// also give its number).
template <class E>
struct EnumNames;

template <class E, class = void>
struct has_enum_names : std::false_type {};
template <class E>
struct has_enum_names<E, std::void_t<decltype(EnumNames<E>::names)>> : std::true_type {};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E> && has_enum_names<E>::value>> : ScalarCodec<E> {
  static constexpr bool is_reference = false;
  static std::string type_name() { return EnumNames<E>::type; }
  static std::string to_text(E v) {
    const auto i = static_cast<size_t>(v);
    return i < EnumNames<E>::names.size() ? std::string(EnumNames<E>::names[i]) : std::to_string(i);
  }
  static std::string choices() {
    std::string out;
    for (auto n : EnumNames<E>::names) out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
  }
  static std::optional<std::string> from_name(std::string_view s, E& v) {
    for (size_t i = 0; i < EnumNames<E>::names.size(); ++i)
      if (EnumNames<E>::names[i] == s) {
        v = static_cast<E>(i);
        return std::nullopt;
      }
    return "expected one of " + choices();
  }
  static std::optional<std::string> from_text(std::string_view s, E& v, RefResolver*) {
    auto name = codec::unquote(s);
    if (!name) return "expected one of " + choices();
    return from_name(*name, v);
  }
  static std::optional<std::string> from_json(const nlohmann::json& j, E& v, RefResolver*) {
    std::string name;
    if (codec::json_string(j, name)) return from_name(name, v);
    if (long long n = 0; codec::json_integer(j, n)) {
      if (n < 0 || n >= static_cast<long long>(EnumNames<E>::names.size())) return "expected one of " + choices();
      v = static_cast<E>(n);
      return std::nullopt;
    }
    return "expected one of " + choices() + ", found " + codec::json_kind(j);
  }
};

}  // namespace engine
