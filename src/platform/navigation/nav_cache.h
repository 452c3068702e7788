#pragma once
// The navigation mesh cache: a baked mesh saved next to the level, keyed by a
// hash of the geometry and the bake settings. A cache that does not match or
// cannot be read is ignored and the mesh is baked again.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/navigation/nav_mesh.h"

namespace navigation {

// 64-bit FNV-1a of the settings, the geometry and the bake's own version.
uint64_t cache_key(const Geometry& geometry, const BakeSettings& settings);

struct CacheResult {
  enum class Source { cache, baked, failed };
  std::unique_ptr<NavMesh> mesh;
  Source source = Source::failed;
  // A line for the log when something was not as expected: cache missing,
  // not matching, unreadable, not writable, or the bake failed. Empty on a
  // plain cache hit.
  std::string message;
};

// An empty path bakes without a cache.
CacheResult load_or_bake(const Geometry& geometry, const BakeSettings& settings,
                         const std::filesystem::path& cache_file);

// Writes the mesh atomically (temporary file, then rename); false and a
// reason on failure.
bool write_cache(const NavMesh& mesh, uint64_t key, const std::filesystem::path& cache_file, std::string* error);

}  // namespace navigation
