#pragma once
// The navigation mesh: baked with Recast from a triangle soup into square
// Detour tiles, queried with Detour. Detour stays behind the pimpl.
//
// Tiles lie on one grid shared by every bake (its origin is the world
// origin, a tile is tile_size cells wide), so meshes baked apart, one per
// level, can be put together into one mesh for a crowd with combine().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/physics_types.h"

namespace navigation {

using physics::Vec3;

// Agent size and the voxel grid of the bake. Metres and degrees.
struct BakeSettings {
  float agent_radius = 0.5f;
  float agent_height = 2.0f;
  float agent_max_climb = 0.4f;   // tallest ledge an agent steps up
  float agent_max_slope = 45.0f;  // steepest walkable ground
  float cell_size = 0.3f;         // horizontal voxel size
  float cell_height = 0.2f;       // vertical voxel size
  int tile_size = 128;            // cells along a tile's side
};

// World-space triangles, x, y, z per vertex and three indices per triangle.
struct Geometry {
  std::vector<float> vertices;
  std::vector<int> indices;
};

std::string validate(const BakeSettings& settings);
std::string validate(const Geometry& geometry);

class NavMesh {
 public:
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Bad settings, empty or non-finite geometry, and geometry with no
  // walkable ground give null and the reason in *error.
  static std::unique_ptr<NavMesh> bake(const Geometry& geometry, const BakeSettings& settings, std::string* error);
  // From bytes written by data(); corrupt bytes give null and a reason.
  static std::unique_ptr<NavMesh> from_data(const std::vector<uint8_t>& data, const BakeSettings& settings,
                                            std::string* error);
  // One mesh holding the tiles of every part (meshes baked with the same
  // settings). Where parts overlap, their tiles are stacked as layers and
  // join where their walkable edges meet. At least one part.
  static std::unique_ptr<NavMesh> combine(const std::vector<const NavMesh*>& parts, std::string* error);

  const std::vector<uint8_t>& data() const;
  const BakeSettings& settings() const;
  int polygon_count() const;
  int tile_count() const;
  // Every polygon's outline as line segments, two points each (for the
  // window's debug view).
  std::vector<Vec3> polygon_edges() const;

  // The point of the mesh nearest to p within the box p +- half_extents.
  // *over_poly tells whether p lies above or below a polygon (not beside).
  bool nearest_point(Vec3 p, Vec3 half_extents, Vec3* out, bool* over_poly = nullptr) const;

  struct Impl;  // defined next to the sources only
  Impl& impl() const { return *impl_; }

 private:
  explicit NavMesh(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace navigation
