#pragma once
// Limits for outside data read as JSON (scene files, settings files). The
// parser itself is not recursive, but everything that walks a document
// afterwards is, so a document nested deeper than any real file is refused
// right after parsing, by a walk that needs no stack of its own.
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

// Deeper than any file the game ships (the menu scene nests 18 levels).
inline constexpr int kMaxJsonDepth = 128;

inline bool json_deeper_than(const nlohmann::json& root, int max_depth = kMaxJsonDepth) {
  std::vector<std::pair<const nlohmann::json*, int>> pending{{&root, 1}};
  while (!pending.empty()) {
    auto [value, depth] = pending.back();
    pending.pop_back();
    if (depth > max_depth) return true;
    if (value->is_structured())
      for (const auto& child : *value) pending.emplace_back(&child, depth + 1);
  }
  return false;
}

}  // namespace platform
