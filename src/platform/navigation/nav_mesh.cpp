#include "platform/navigation/nav_mesh.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstring>

#include "platform/navigation/detour_impl.h"

namespace navigation {

namespace {

bool finite_positive(float v) { return std::isfinite(v) && v > 0; }

// Keeps Recast's first error so a failed bake can say why.
class BakeContext : public rcContext {
 public:
  BakeContext() : rcContext(true) {}
  std::string first_error;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR && first_error.empty()) first_error.assign(msg, size_t(len));
  }
};

template <class T, void (*Free)(T*)>
struct Owned {
  T* p;
  explicit Owned(T* ptr) : p(ptr) {}
  ~Owned() { Free(p); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
};

}  // namespace

std::string validate(const BakeSettings& s) {
  if (!finite_positive(s.agent_radius)) return "agent radius must be a positive number";
  if (!finite_positive(s.agent_height)) return "agent height must be a positive number";
  if (!std::isfinite(s.agent_max_climb) || s.agent_max_climb < 0) return "agent climb must be zero or more";
  if (!std::isfinite(s.agent_max_slope) || s.agent_max_slope < 0 || s.agent_max_slope >= 90)
    return "agent slope must be between 0 and 90 degrees";
  if (!finite_positive(s.cell_size)) return "cell size must be a positive number";
  if (!finite_positive(s.cell_height)) return "cell height must be a positive number";
  return {};
}

std::string validate(const Geometry& g) {
  if (g.vertices.empty() || g.indices.empty()) return "the scene has no static geometry to bake";
  if (g.vertices.size() % 3 != 0) return "vertex list is not a multiple of 3 floats";
  if (g.indices.size() % 3 != 0) return "index list is not a multiple of 3";
  for (float v : g.vertices)
    if (!std::isfinite(v)) return "geometry has a vertex that is not a finite number";
  const int count = int(g.vertices.size() / 3);
  for (int i : g.indices)
    if (i < 0 || i >= count) return "geometry has an index past its vertices";
  return {};
}

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NavMesh::~NavMesh() = default;

const std::vector<uint8_t>& NavMesh::data() const { return impl_->data; }
const BakeSettings& NavMesh::settings() const { return impl_->settings; }

int NavMesh::polygon_count() const {
  const dtNavMesh* m = impl_->mesh;
  int count = 0;
  for (int i = 0; i < m->getMaxTiles(); ++i) {
    const dtMeshTile* tile = m->getTile(i);
    if (tile && tile->header) count += tile->header->polyCount;
  }
  return count;
}

std::vector<Vec3> NavMesh::polygon_edges() const {
  std::vector<Vec3> out;
  const dtNavMesh* m = impl_->mesh;
  for (int i = 0; i < m->getMaxTiles(); ++i) {
    const dtMeshTile* tile = m->getTile(i);
    if (!tile || !tile->header) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      if (poly.getType() != DT_POLYTYPE_GROUND) continue;
      for (int v = 0; v < poly.vertCount; ++v) {
        const float* a = &tile->verts[poly.verts[v] * 3];
        const float* b = &tile->verts[poly.verts[(v + 1) % poly.vertCount] * 3];
        out.push_back({a[0], a[1], a[2]});
        out.push_back({b[0], b[1], b[2]});
      }
    }
  }
  return out;
}

bool NavMesh::nearest_point(Vec3 p, Vec3 half, Vec3* out, bool* over_poly) const {
  if (!physics::is_finite(p) || !physics::is_finite(half)) return false;
  float center[3] = {p.x, p.y, p.z}, ext[3] = {half.x, half.y, half.z}, nearest[3];
  dtPolyRef ref = 0;
  bool over = false;
  if (dtStatusFailed(impl_->query->findNearestPoly(center, ext, &impl_->filter, &ref, nearest, &over)) || !ref)
    return false;
  if (out) *out = {nearest[0], nearest[1], nearest[2]};
  if (over_poly) *over_poly = over;
  return true;
}

std::unique_ptr<NavMesh> NavMesh::from_data(const std::vector<uint8_t>& bytes, const BakeSettings& settings,
                                            std::string* error) {
  auto fail = [&](const char* why) -> std::unique_ptr<NavMesh> {
    if (error) *error = why;
    return nullptr;
  };
  if (bytes.size() < sizeof(dtMeshHeader)) return fail("navigation data is too short");
  dtMeshHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION)
    return fail("navigation data has the wrong format");

  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  impl->data = bytes;
  // Detour takes ownership of its own copy.
  auto* owned = static_cast<unsigned char*>(dtAlloc(bytes.size(), DT_ALLOC_PERM));
  if (!owned) return fail("out of memory for the navigation mesh");
  std::memcpy(owned, bytes.data(), bytes.size());
  impl->mesh = dtAllocNavMesh();
  if (!impl->mesh || dtStatusFailed(impl->mesh->init(owned, int(bytes.size()), DT_TILE_FREE_DATA))) {
    if (!impl->mesh) dtFree(owned);
    return fail("navigation data is corrupt");
  }
  impl->query = dtAllocNavMeshQuery();
  if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh, 4096)))
    return fail("cannot make a navigation query");
  impl->filter.setIncludeFlags(kWalkableFlag);
  impl->filter.setExcludeFlags(0);
  return std::unique_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

std::unique_ptr<NavMesh> NavMesh::bake(const Geometry& g, const BakeSettings& s, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<NavMesh> {
    if (error) *error = why;
    return nullptr;
  };
  if (std::string why = validate(s); !why.empty()) return fail(why);
  if (std::string why = validate(g); !why.empty()) return fail(why);

  BakeContext ctx;
  const int nverts = int(g.vertices.size() / 3);
  const int ntris = int(g.indices.size() / 3);

  rcConfig cfg{};
  cfg.cs = s.cell_size;
  cfg.ch = s.cell_height;
  cfg.walkableSlopeAngle = s.agent_max_slope;
  cfg.walkableHeight = int(std::ceil(s.agent_height / s.cell_height));
  cfg.walkableClimb = int(std::floor(s.agent_max_climb / s.cell_height));
  cfg.walkableRadius = int(std::ceil(s.agent_radius / s.cell_size));
  cfg.maxEdgeLen = int(12.0f / s.cell_size);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = s.cell_size * 6;
  cfg.detailSampleMaxError = s.cell_height;
  rcCalcBounds(g.vertices.data(), nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width <= 0 || cfg.height <= 0) return fail("the geometry has no horizontal extent");
  if (double(cfg.width) * cfg.height > 16e6) return fail("the level is too large for this cell size");

  Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
  if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("cannot allocate the voxel grid");
  std::vector<unsigned char> areas(size_t(ntris), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.vertices.data(), nverts, g.indices.data(), ntris,
                          areas.data());
  if (!rcRasterizeTriangles(&ctx, g.vertices.data(), nverts, g.indices.data(), areas.data(), ntris, *solid,
                            cfg.walkableClimb))
    return fail("cannot rasterise the geometry");
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return fail("cannot build the compact voxel grid");
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("cannot erode the walkable area");
  if (!rcBuildDistanceField(&ctx, *chf)) return fail("cannot build the distance field");
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("cannot build regions");

  Owned<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
  if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
    return fail("cannot build contours");
  Owned<rcPolyMesh, rcFreePolyMesh> poly(rcAllocPolyMesh());
  if (!rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly)) return fail("cannot build polygons");
  if (poly->npolys == 0) return fail("the geometry has no walkable ground for this agent");
  Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> detail(rcAllocPolyMeshDetail());
  if (!rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
    return fail("cannot build the height detail");
  if (poly->nverts >= 0xffff) return fail("the navigation mesh has too many vertices; use a larger cell size");

  for (int i = 0; i < poly->npolys; ++i)
    poly->flags[i] = poly->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = poly->verts;
  params.vertCount = poly->nverts;
  params.polys = poly->polys;
  params.polyAreas = poly->areas;
  params.polyFlags = poly->flags;
  params.polyCount = poly->npolys;
  params.nvp = poly->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  params.walkableHeight = s.agent_height;
  params.walkableRadius = s.agent_radius;
  params.walkableClimb = s.agent_max_climb;
  rcVcopy(params.bmin, poly->bmin);
  rcVcopy(params.bmax, poly->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* out = nullptr;
  int out_size = 0;
  if (!dtCreateNavMeshData(&params, &out, &out_size)) return fail("cannot pack the navigation mesh");
  std::vector<uint8_t> bytes(out, out + out_size);
  dtFree(out);
  (void)ctx;
  return from_data(bytes, s, error);
}

}  // namespace navigation
