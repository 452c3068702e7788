/*
 * Adapts an atomic flag to the engine's field table by leaving text and JSON conversion to the
 * plain bool codec and moving the result with one atomic load or store.
 */
#pragma once
// Lets a component declare a flag that the display-ads SDK's thread writes
// (a std::atomic<bool>) in its field table like any other bool field.

#include <atomic>

#include "platform/engine/field_codec.h"

namespace engine {

template <>
struct FieldCodec<std::atomic<bool>> {
  static constexpr bool is_list = false;
  static constexpr bool is_reference = false;
  static std::string type_name() { return "bool"; }
  static std::string to_text(const std::atomic<bool>& v) { return FieldCodec<bool>::to_text(v.load()); }
  static std::optional<std::string> from_text(std::string_view s, std::atomic<bool>& v, RefResolver* r) {
    // Parsed into a local first, so a failed parse leaves the flag as it was.
    bool value = false;
    if (auto error = FieldCodec<bool>::from_text(s, value, r)) return error;
    v.store(value);
    return std::nullopt;
  }
  static std::optional<std::string> from_json(const nlohmann::json& j, std::atomic<bool>& v, RefResolver* r) {
    bool value = false;
    if (auto error = FieldCodec<bool>::from_json(j, value, r)) return error;
    v.store(value);
    return std::nullopt;
  }
  // The flag counts as one element, which is why element_text ignores its index.
  static size_t size(const std::atomic<bool>&) { return 1; }
  static std::string element_text(const std::atomic<bool>& v, size_t) { return to_text(v); }
  static GameObject* object_at(const std::atomic<bool>&, size_t) { return nullptr; }
  static bool owns_address(const std::atomic<bool>& v, const void* a) { return static_cast<const void*>(&v) == a; }
  // A bool refers to no object, so there is nothing to remap.
  static void remap(std::atomic<bool>&, const RefRemap&) {}
};

}  // namespace engine
