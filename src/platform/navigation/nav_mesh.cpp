/*
 * Turns triangles into square navigation tiles and wraps them in a mesh that can be queried, saved
 * and merged. bake sorts the triangles by tile and bake_tile runs Recast's voxel steps on one tile
 * at a time, while from_data and combine take tiles from saved bytes or from other meshes. All
 * three end in build, which checks the tiles, loads them into Detour and writes the byte form that
 * data() returns. A step that fails gives null, and a reason if the caller passed a place for it.
 */
#include "platform/navigation/nav_mesh.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "platform/navigation/detour_impl.h"

namespace navigation {

namespace {

// Infinity would pass the comparison alone, hence the first test. Cell sizes checked here are
// later used as divisors in bake.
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

// Hands a Recast object to its matching free function on leaving the scope, so the early returns
// in bake_tile release what was built so far. Copying is barred because two owners would free the
// same object twice.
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

// data() is a tile count and then, per tile, its byte count and Detour's
// tile data.
constexpr char kTilesMagic[4] = {'L', 'S', 'N', 'T'};
// Tiles a mesh may hold; polygon references are 32 bits, shared between the
// tile number, the polygon number and a salt of at least 10 bits.
constexpr int kMaxRefBits = 22;

// The smallest number of bits whose power of two is at least n: 1 gives 0, 5 gives 3 and 128 gives
// 7.
int bits_for(int n) {
  int bits = 0;
  while ((1 << bits) < n) ++bits;
  return bits;
}

// Writes in the machine's own byte order, which take_u32 in from_data reads back the same way.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

// Bytes a tile needs for the counts in its header, as Detour lays them out.
size_t tile_bytes(const dtMeshHeader& h) {
  // Rounds up to a multiple of 4, as Detour aligns each section: 13 becomes 16 and 16 stays.
  // Counts are widened to size_t before multiplying.
  auto a = [](size_t n) { return (n + 3) & ~size_t(3); };
  return a(sizeof(dtMeshHeader)) + a(sizeof(float) * 3 * size_t(h.vertCount)) + a(sizeof(dtPoly) * size_t(h.polyCount)) +
         a(sizeof(dtLink) * size_t(h.maxLinkCount)) + a(sizeof(dtPolyDetail) * size_t(h.detailMeshCount)) +
         a(sizeof(float) * 3 * size_t(h.detailVertCount)) + a(4 * size_t(h.detailTriCount)) +
         a(sizeof(dtBVNode) * size_t(h.bvNodeCount)) + a(sizeof(dtOffMeshConnection) * size_t(h.offMeshConCount));
}

// Returns an empty string for a tile that passes, otherwise the reason.
std::string check_tile(const std::vector<uint8_t>& tile) {
  if (tile.size() < sizeof(dtMeshHeader)) return "navigation data is too short";
  dtMeshHeader h;
  std::memcpy(&h, tile.data(), sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "navigation data has the wrong format";
  // Negative counts must be refused before tile_bytes, where the conversion to size_t would turn
  // -1 into a huge number.
  for (int n : {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                h.bvNodeCount, h.offMeshConCount})
    if (n < 0) return "navigation data is corrupt";
  if (h.polyCount == 0 || tile_bytes(h) > tile.size()) return "navigation data is corrupt";
  return {};
}

// A mesh of these tiles; layers[i] is the layer of tiles[i].
std::unique_ptr<NavMesh::Impl> build(std::vector<std::vector<uint8_t>> tiles, const std::vector<int>& layers,
                                     const BakeSettings& s, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<NavMesh::Impl> {
    if (error) *error = why;
    return nullptr;
  };
  if (tiles.empty()) return fail("navigation data has no tiles");
  int max_polys = 1;
  for (size_t i = 0; i < tiles.size(); ++i) {
    if (std::string why = check_tile(tiles[i]); !why.empty()) return fail(why);
    auto* header = reinterpret_cast<dtMeshHeader*>(tiles[i].data());
    // Detour refuses a second tile with the same x, y and layer, so stacked tiles need different
    // layers before they are added.
    header->layer = layers[i];
    max_polys = std::max(max_polys, header->polyCount);
  }
  // With 20 tiles and at most 300 polygons in one, this gives 5 and 9 bits. Together that is 14,
  // within the limit of 22.
  const int tile_bits = bits_for(int(tiles.size())), poly_bits = bits_for(max_polys);
  if (tile_bits + poly_bits > kMaxRefBits) return fail("the navigation mesh has too many tiles or polygons; use a larger cell size");

  auto impl = std::make_unique<NavMesh::Impl>();
  impl->settings = s;
  dtNavMeshParams params{};
  // The width has to equal the one the tiles were baked with. The grid origin stays at zero from
  // the initialiser, which matches the tile numbering in bake.
  params.tileWidth = params.tileHeight = float(s.tile_size) * s.cell_size;
  // Rounded up to a power of two, so 20 tiles get 32 slots and some slots stay empty.
  params.maxTiles = 1 << tile_bits;
  params.maxPolys = 1 << poly_bits;
  impl->mesh = dtAllocNavMesh();
  if (!impl->mesh || dtStatusFailed(impl->mesh->init(&params))) return fail("cannot make the navigation mesh");
  for (const std::vector<uint8_t>& tile : tiles) {
    // Detour takes ownership of its own copy.
    auto* owned = static_cast<unsigned char*>(dtAlloc(tile.size(), DT_ALLOC_PERM));
    if (!owned) return fail("out of memory for the navigation mesh");
    std::memcpy(owned, tile.data(), tile.size());
    // Once a tile is added, the mesh frees its buffer. After a failed add the buffer still belongs
    // to this function, hence the dtFree below.
    if (dtStatusFailed(impl->mesh->addTile(owned, int(tile.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(owned);
      return fail("navigation data is corrupt (a tile does not fit the mesh)");
    }
  }
  impl->query = dtAllocNavMeshQuery();
  // The 4096 caps the nodes that one search may use.
  if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh, 4096)))
    return fail("cannot make a navigation query");
  // Pairs with the flags set in bake_tile: a polygon without this flag is passed over by queries
  // that use the filter.
  impl->filter.setIncludeFlags(kWalkableFlag);
  impl->filter.setExcludeFlags(0);
  // Two tiles of 100 and 200 bytes give 4 + 4 + (4 + 100) + (4 + 200) = 316 bytes.
  impl->data.assign(kTilesMagic, kTilesMagic + sizeof kTilesMagic);
  put_u32(impl->data, uint32_t(tiles.size()));
  for (const std::vector<uint8_t>& tile : tiles) {
    put_u32(impl->data, uint32_t(tile.size()));
    impl->data.insert(impl->data.end(), tile.begin(), tile.end());
  }
  // Moved last, since the loops above still read the tiles. They are kept because combine copies
  // them from its parts.
  impl->tiles = std::move(tiles);
  return impl;
}

}  // namespace

// Returns an empty string when the settings can be used, otherwise the first problem found. bake
// and from_data both call it before they touch the settings.
std::string validate(const BakeSettings& s) {
  if (!finite_positive(s.agent_radius)) return "agent radius must be a positive number";
  if (!finite_positive(s.agent_height)) return "agent height must be a positive number";
  // Zero is allowed here, unlike for the radius and height: such an agent steps up nothing.
  if (!std::isfinite(s.agent_max_climb) || s.agent_max_climb < 0) return "agent climb must be zero or more";
  if (!std::isfinite(s.agent_max_slope) || s.agent_max_slope < 0 || s.agent_max_slope >= 90)
    return "agent slope must be between 0 and 90 degrees";
  if (!finite_positive(s.cell_size)) return "cell size must be a positive number";
  if (!finite_positive(s.cell_height)) return "cell height must be a positive number";
  if (s.tile_size < 16 || s.tile_size > 1024) return "tile size must be 16 to 1024 cells";
  return {};
}

std::string validate(const Geometry& g) {
  if (g.vertices.empty() || g.indices.empty()) return "the scene has no static geometry to bake";
  if (g.vertices.size() % 3 != 0) return "vertex list is not a multiple of 3 floats";
  if (g.indices.size() % 3 != 0) return "index list is not a multiple of 3";
  for (float v : g.vertices)
    if (!std::isfinite(v)) return "geometry has a vertex that is not a finite number";
  // Relies on the multiple-of-3 test above. Six floats make 2 vertices, so 0 and 1 are the valid
  // indices.
  const int count = int(g.vertices.size() / 3);
  for (int i : g.indices)
    if (i < 0 || i >= count) return "geometry has an index past its vertices";
  return {};
}

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here and not in the header because unique_ptr needs the complete Impl to destroy it.
NavMesh::~NavMesh() = default;

const std::vector<uint8_t>& NavMesh::data() const { return impl_->data; }
const BakeSettings& NavMesh::settings() const { return impl_->settings; }
int NavMesh::tile_count() const { return int(impl_->tiles.size()); }

int NavMesh::polygon_count() const {
  const dtNavMesh* m = impl_->mesh;
  int count = 0;
  for (int i = 0; i < m->getMaxTiles(); ++i) {
    const dtMeshTile* tile = m->getTile(i);
    // Unused slots have no header and add nothing to the count.
    if (tile && tile->header) count += tile->header->polyCount;
  }
  return count;
}

// Walks each ground polygon's corners and emits one pair of points per side, so a four-sided
// polygon gives 8 points. A side shared by two polygons comes out twice.
std::vector<Vec3> NavMesh::polygon_edges() const {
  std::vector<Vec3> out;
  const dtNavMesh* m = impl_->mesh;
  for (int i = 0; i < m->getMaxTiles(); ++i) {
    const dtMeshTile* tile = m->getTile(i);
    if (!tile || !tile->header) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      // Off-mesh connections are links between two points and have no outline.
      if (poly.getType() != DT_POLYTYPE_GROUND) continue;
      for (int v = 0; v < poly.vertCount; ++v) {
        const float* a = &tile->verts[poly.verts[v] * 3];
        // The remainder closes the outline: with 4 corners, the side starting at corner 3 ends at
        // corner 0.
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
  // Detour reports success with a zero reference when the box holds no polygon, so the reference
  // is tested as well. On failure the caller's outputs are left as they were.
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
  if (std::string why = validate(settings); !why.empty()) {
    if (error) *error = why;
    return nullptr;
  }
  size_t at = 0;
  auto take_u32 = [&](uint32_t* v) {
    // Compares with what is left instead of adding to the position, which cannot wrap because the
    // position stays within the buffer.
    if (bytes.size() - at < sizeof *v) return false;
    std::memcpy(v, bytes.data() + at, sizeof *v);
    at += sizeof *v;
    return true;
  };
  // Guarantees the magic and the count are present, which is why the first take_u32 below needs no
  // test.
  if (bytes.size() < sizeof kTilesMagic + 4) return fail("navigation data is too short");
  if (std::memcmp(bytes.data(), kTilesMagic, sizeof kTilesMagic) != 0) return fail("navigation data has the wrong format");
  at = sizeof kTilesMagic;
  uint32_t count = 0;
  take_u32(&count);
  // Bounds the count before it is used to reserve memory.
  if (count == 0 || count > (1u << kMaxRefBits)) return fail("navigation data is corrupt");
  std::vector<std::vector<uint8_t>> tiles;
  tiles.reserve(count);
  std::map<std::pair<int, int>, int> seen;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t size = 0;
    if (!take_u32(&size) || bytes.size() - at < size) return fail("navigation data is truncated");
    tiles.emplace_back(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + size));
    at += size;
    if (std::string why = check_tile(tiles.back()); !why.empty()) {
      if (error) *error = why;
      return nullptr;
    }
    const auto* h = reinterpret_cast<const dtMeshHeader*>(tiles.back().data());
    // The old count is 0 for the first tile at a place and 1 for a second, which is refused
    // because build is given layer 0 for all of these tiles.
    if (seen[{h->x, h->y}]++) return fail("navigation data is corrupt (two tiles in one place)");
  }
  // The tiles must use up the buffer exactly; leftover bytes mean the count or a size is wrong.
  if (at != bytes.size()) return fail("navigation data has bytes past its tiles");
  std::unique_ptr<Impl> impl = build(std::move(tiles), std::vector<int>(count, 0), settings, error);
  if (!impl) return nullptr;
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

// Copies the tiles of the parts and leaves the parts unchanged. The first part's settings give the
// tile width of the whole, so the others must share its grid.
std::unique_ptr<NavMesh> NavMesh::combine(const std::vector<const NavMesh*>& parts, std::string* error) {
  if (parts.empty()) {
    if (error) *error = "no navigation meshes to combine";
    return nullptr;
  }
  std::vector<std::vector<uint8_t>> tiles;
  std::vector<int> layers;
  std::map<std::pair<int, int>, int> taken;  // tiles so far in each place
  for (const NavMesh* part : parts)
    for (const std::vector<uint8_t>& tile : part->impl_->tiles) {
      const auto* h = reinterpret_cast<const dtMeshHeader*>(tile.data());
      // The layer is the number of tiles already placed there: the first part to fill place (2, 3)
      // gets 0 and the next gets 1. Layers stored in the parts are overwritten by build, so a
      // combined mesh can be a part again.
      layers.push_back(taken[{h->x, h->y}]++);
      tiles.push_back(tile);
    }
  std::unique_ptr<Impl> impl = build(std::move(tiles), layers, parts.front()->settings(), error);
  if (!impl) return nullptr;
  return std::unique_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

namespace {

// What the tiles of one bake share; bake fills it once and bake_tile reads it.
struct TileBake {
  rcConfig cfg{};
  float tile_width = 0;
  float agent_height = 0, agent_radius = 0, agent_max_climb = 0;
  const Geometry* geometry = nullptr;
  std::vector<unsigned char> areas;  // per triangle
};

// One tile's Detour data: empty when the tile has no walkable ground, an
// error when a step fails.
std::string bake_tile(const TileBake& b, int tx, int ty, const std::vector<int>& triangles, BakeContext& ctx,
                      std::vector<uint8_t>* out) {
  const Geometry& g = *b.geometry;
  // A copy, because the horizontal bounds differ by tile. The vertical bounds stay those of the
  // whole level.
  rcConfig cfg = b.cfg;
  // With the default settings the border is 5 cells or 1.5, and a tile is 38.4 wide. Tile 0 then
  // covers -1.5 to 39.9, which is the 138 cells of cfg.width.
  const float pad = float(cfg.borderSize) * cfg.cs;
  cfg.bmin[0] = float(tx) * b.tile_width - pad;
  cfg.bmin[2] = float(ty) * b.tile_width - pad;
  cfg.bmax[0] = float(tx + 1) * b.tile_width + pad;
  cfg.bmax[2] = float(ty + 1) * b.tile_width + pad;

  std::vector<int> indices;
  std::vector<unsigned char> areas;
  indices.reserve(triangles.size() * 3);
  areas.reserve(triangles.size());
  // Gathers indices and areas in the same order so they stay paired. The vertex list is used
  // whole, so the indices need no renumbering.
  for (int t : triangles) {
    indices.insert(indices.end(), g.indices.begin() + t * 3, g.indices.begin() + t * 3 + 3);
    areas.push_back(b.areas[size_t(t)]);
  }
  const int nverts = int(g.vertices.size() / 3), ntris = int(triangles.size());

  Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
  if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return "cannot allocate the voxel grid";
  if (!rcRasterizeTriangles(&ctx, g.vertices.data(), nverts, indices.data(), areas.data(), ntris, *solid,
                            cfg.walkableClimb))
    return "cannot rasterise the geometry";
  // This filter can make spans walkable and the next two rule spans out. Run later, it could bring
  // back ledges or low gaps they had removed.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return "cannot build the compact voxel grid";
  // No walkable span is left, as in a tile that holds just walls. This is not an error.
  if (chf->spanCount == 0) return {};
  // Pulls the walkable area back from walls by the agent's radius, so that an agent's centre can
  // later be treated as a point on the mesh.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return "cannot erode the walkable area";
  // The regions are grown from this field, so it has to be built first.
  if (!rcBuildDistanceField(&ctx, *chf)) return "cannot build the distance field";
  // The border size lets Recast mark the padding cells, which shape the result but get no polygons
  // of their own.
  if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return "cannot build regions";

  Owned<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
  if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
    return "cannot build contours";
  if (contours->nconts == 0) return {};
  Owned<rcPolyMesh, rcFreePolyMesh> poly(rcAllocPolyMesh());
  if (!rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly)) return "cannot build polygons";
  if (poly->npolys == 0) return {};
  Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> detail(rcAllocPolyMeshDetail());
  if (!rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
    return "cannot build the height detail";
  // Detour cannot pack this many vertices in a tile; testing here gives a reason that tells the
  // user what to change.
  if (poly->nverts >= 0xffff) return "a navigation tile has too many vertices; use a smaller tile size";

  // Recast leaves the flags at zero for the caller to fill, and build's query filter would skip
  // such polygons.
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
  // These three are the sizes from the settings in world units, not the voxel counts held in cfg.
  params.walkableHeight = b.agent_height;
  params.walkableRadius = b.agent_radius;
  params.walkableClimb = b.agent_max_climb;
  params.tileX = tx;
  params.tileY = ty;
  params.tileLayer = 0;
  // The polygon mesh's bounds leave out the border, so neighbouring tiles meet at their edges.
  rcVcopy(params.bmin, poly->bmin);
  rcVcopy(params.bmax, poly->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return "cannot pack the navigation mesh";
  // Detour allocated the buffer, so it is copied out and then released with dtFree.
  out->assign(data, data + size);
  dtFree(data);
  return {};
}

}  // namespace

// Lays the level out on the world grid, lists the triangles near each tile, bakes the tiles in
// turn and joins them with build.
std::unique_ptr<NavMesh> NavMesh::bake(const Geometry& g, const BakeSettings& s, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<NavMesh> {
    if (error) *error = why;
    return nullptr;
  };
  // The settings must pass first, since the sizes below are divided by the cell sizes.
  if (std::string why = validate(s); !why.empty()) return fail(why);
  if (std::string why = validate(g); !why.empty()) return fail(why);

  BakeContext ctx;
  const int nverts = int(g.vertices.size() / 3);
  const int ntris = int(g.indices.size() / 3);

  TileBake b;
  b.geometry = &g;
  b.agent_height = s.agent_height;
  b.agent_radius = s.agent_radius;
  b.agent_max_climb = s.agent_max_climb;
  rcConfig& cfg = b.cfg;
  cfg.cs = s.cell_size;
  cfg.ch = s.cell_height;
  cfg.walkableSlopeAngle = s.agent_max_slope;
  // Rounding goes against the agent: height and radius up, climb down. By default a radius of 0.5
  // over cells of 0.3 becomes 2 cells, and a climb of 0.5 over 0.2 would become 2, not 3.
  cfg.walkableHeight = int(std::ceil(s.agent_height / s.cell_height));
  cfg.walkableClimb = int(std::floor(s.agent_max_climb / s.cell_height));
  cfg.walkableRadius = int(std::ceil(s.agent_radius / s.cell_size));
  // A length of 12 turned into cells, about 40 at the default cell size.
  cfg.maxEdgeLen = int(12.0f / s.cell_size);
  cfg.maxSimplificationError = 1.3f;
  // Both areas are in cells: isolated regions under 64 are dropped, and those under 400 are merged
  // into a neighbour where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = s.cell_size * 6;
  cfg.detailSampleMaxError = s.cell_height;
  cfg.tileSize = s.tile_size;
  // Each tile sees this far past its edges, so that agents keep their
  // distance from walls in the next tile.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.height = s.tile_size + 2 * cfg.borderSize;
  rcCalcBounds(g.vertices.data(), nverts, cfg.bmin, cfg.bmax);
  b.tile_width = float(s.tile_size) * s.cell_size;

  // Rounds down rather than towards zero, so x = -1 with tiles 38.4 wide falls in tile -1. A plain
  // cast would put it in tile 0.
  const int tx0 = int(std::floor(cfg.bmin[0] / b.tile_width)), tx1 = int(std::floor(cfg.bmax[0] / b.tile_width));
  const int ty0 = int(std::floor(cfg.bmin[2] / b.tile_width)), ty1 = int(std::floor(cfg.bmax[2] / b.tile_width));
  const int across = tx1 - tx0 + 1, down = ty1 - ty0 + 1;
  // Multiplied as doubles so that a huge level cannot overflow int before the test. The limit is
  // 65536 places, such as 256 by 256.
  if (double(across) * down > double(1 << 16)) return fail("the level is too large for this cell size");

  // Starts as not walkable, and the next call marks just the triangles that are gentle enough.
  // Steep ones are still rasterised and so act as obstacles.
  b.areas.assign(size_t(ntris), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.vertices.data(), nverts, g.indices.data(), ntris,
                          b.areas.data());
  // Each triangle goes to every tile its footprint touches, border included.
  std::vector<std::vector<int>> per_tile(size_t(across) * size_t(down));
  // Must match the padding in bake_tile, or a tile would miss triangles that lie in its border.
  const float pad = float(cfg.borderSize) * cfg.cs;
  for (int t = 0; t < ntris; ++t) {
    // Index 0 is x and index 1 is z; the height plays no part in choosing tiles.
    float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (int k = 0; k < 3; ++k) {
      const float* v = &g.vertices[size_t(g.indices[size_t(t * 3 + k)]) * 3];
      lo[0] = std::min(lo[0], v[0]), hi[0] = std::max(hi[0], v[0]);
      lo[1] = std::min(lo[1], v[2]), hi[1] = std::max(hi[1], v[2]);
    }
    // Clamped because the padding can reach past the grid. A triangle from x = 37 to 38 with
    // padding 1.5 reaches 39.5, so it goes to tile 0 and, if the grid has it, tile 1.
    const int x0 = std::max(tx0, int(std::floor((lo[0] - pad) / b.tile_width)));
    const int x1 = std::min(tx1, int(std::floor((hi[0] + pad) / b.tile_width)));
    const int y0 = std::max(ty0, int(std::floor((lo[1] - pad) / b.tile_width)));
    const int y1 = std::min(ty1, int(std::floor((hi[1] + pad) / b.tile_width)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) per_tile[size_t(y - ty0) * size_t(across) + size_t(x - tx0)].push_back(t);
  }

  std::vector<std::vector<uint8_t>> tiles;
  for (int y = ty0; y <= ty1; ++y)
    for (int x = tx0; x <= tx1; ++x) {
      const std::vector<int>& tris = per_tile[size_t(y - ty0) * size_t(across) + size_t(x - tx0)];
      if (tris.empty()) continue;
      std::vector<uint8_t> tile;
      // One failing tile ends the whole bake, so a mesh with a hole from an error is not returned.
      if (std::string why = bake_tile(b, x, y, tris, ctx, &tile); !why.empty()) return fail(why);
      if (!tile.empty()) tiles.push_back(std::move(tile));
    }
  if (tiles.empty()) return fail("the geometry has no walkable ground for this agent");
  // Taken beforehand because the call below moves the tiles away, and the order in which its
  // arguments are evaluated is not fixed.
  const size_t count = tiles.size();
  std::unique_ptr<Impl> impl = build(std::move(tiles), std::vector<int>(count, 0), s, error);
  if (!impl) return nullptr;
  return std::unique_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

}  // namespace navigation
