/*
 * Generates fixed-size primitives centred on the origin, as indexed triangles with ready-made
 * normals. make_primitive_mesh() picks the generator by kind: boxes, planes and quads are built
 * from add_quad(), while spheres and capsules share one ring-by-ring routine. Nothing is kept
 * between calls, so each call builds a new mesh. Vertices keep their default white, which lets the
 * material's colour through unchanged.
 */
#include "front/meshes.h"

#include <cmath>

namespace front {

namespace {

using engine::Vector3;
using engine::mathf::kPi;

constexpr int kSegments = 24;  // around the y axis
// Keep this even: round_shape() splits a capsule at ring kRings / 2, which must be the equator.
constexpr int kRings = 16;     // from pole to pole

// The normal is the caller's and is not worked out from the corners; it must be unit length.
// Corners go round the edge, split along a-c.
void add_quad(MeshData& mesh, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 normal) {
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  for (Vector3 p : {a, b, c, d}) mesh.vertices.push_back({p, normal});
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
}

MeshData box() {
  MeshData mesh;
  const float h = 0.5f;
  // Each axis with the two directions across its faces.
  const Vector3 axes[3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                              {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                              {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
  // Six faces with four vertices each, 24 in all: sharing corners between faces would blend their
  // normals and round off the edges. For the x axis and side 1 the face centre is (0.5, 0, 0) and
  // the first corner (0.5, -0.5, -0.5).
  for (const auto& [axis, u, v] : axes)
    for (float side : {-1.0f, 1.0f}) {
      const Vector3 n = axis * side;
      const Vector3 c = n * h;
      add_quad(mesh, c - u * h - v * h, c + u * h - v * h, c + u * h + v * h, c - u * h + v * h, n);
    }
  return mesh;
}

// Latitude rings from the top pole down. A capsule splits the sphere at the
// equator and moves the halves `stretch` up and down, which makes the
// cylinder between them.
MeshData round_shape(float radius, float stretch) {
  MeshData mesh;
  const int rings = stretch > 0 ? kRings + 1 : kRings;  // the equator twice for a capsule
  for (int r = 0; r <= rings; ++r) {
    int ring = r;
    float offset = 0;
    if (stretch > 0) {
      // With 16 rings, rows 0 to 8 are rings 0 to 8 moved up and rows 9 to 17 are rings 8 to 16
      // moved down, so ring 8 appears in both halves.
      ring = r <= kRings / 2 ? r : r - 1;
      offset = r <= kRings / 2 ? stretch : -stretch;
    }
    const float phi = kPi * static_cast<float>(ring) / kRings;
    // One vertex more than there are segments: the last repeats the first one's place, so the
    // index a + 1 below needs no wrapping.
    for (int s = 0; s <= kSegments; ++s) {
      const float theta = 2 * kPi * static_cast<float>(s) / kSegments;
      const Vector3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      // The offset moves the position but not the normal, so the capsule's straight part keeps the
      // equator's horizontal normals. Radius 0.5 and stretch 0.5 reach from y -1 to 1.
      mesh.vertices.push_back({n * radius + Vector3{0, offset, 0}, n});
    }
  }
  const auto row = static_cast<std::uint32_t>(kSegments + 1);
  for (std::uint32_t r = 0; r < static_cast<std::uint32_t>(rings); ++r)
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(kSegments); ++s) {
      const std::uint32_t a = r * row + s, b = a + row;
      // Two triangles per cell. In the rows at the poles one of them shrinks to practically
      // nothing, which keeps the indexing the same for the whole grid.
      for (std::uint32_t i : {a, b, a + 1, a + 1, b, b + 1}) mesh.indices.push_back(i);
    }
  return mesh;
}

MeshData cylinder() {
  MeshData mesh;
  const float radius = 0.5f, half_height = 1.0f;
  for (int s = 0; s < kSegments; ++s) {
    const float t0 = 2 * kPi * static_cast<float>(s) / kSegments;
    const float t1 = 2 * kPi * static_cast<float>(s + 1) / kSegments;
    const Vector3 d0{std::cos(t0), 0, std::sin(t0)}, d1{std::cos(t1), 0, std::sin(t1)};
    const Vector3 up{0, half_height, 0};
    // The side, as two triangles with their own normals at each edge.
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    // Each edge carries its own outward direction as normal, and the neighbouring segment repeats
    // it there, so the side shades as round.
    mesh.vertices.push_back({d0 * radius - up, d0});
    mesh.vertices.push_back({d1 * radius - up, d1});
    mesh.vertices.push_back({d1 * radius + up, d1});
    mesh.vertices.push_back({d0 * radius + up, d0});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
    // Both caps as fans around their centres.
    for (float side : {-1.0f, 1.0f}) {
      const Vector3 n{0, side, 0};
      const auto cap = static_cast<std::uint32_t>(mesh.vertices.size());
      // The caps repeat the rim positions with vertical normals; reusing the side's vertices would
      // smear the light over the rim.
      mesh.vertices.push_back({up * side, n});
      mesh.vertices.push_back({d0 * radius + up * side, n});
      mesh.vertices.push_back({d1 * radius + up * side, n});
      for (std::uint32_t i : {0u, 1u, 2u}) mesh.indices.push_back(cap + i);
    }
  }
  return mesh;
}

}  // namespace

MeshData make_primitive_mesh(engine::PrimitiveMesh kind) {
  using engine::PrimitiveMesh;
  switch (kind) {
    case PrimitiveMesh::sphere: return round_shape(0.5f, 0);
    case PrimitiveMesh::capsule: return round_shape(0.5f, 0.5f);
    case PrimitiveMesh::cylinder: return cylinder();
    case PrimitiveMesh::plane: {
      MeshData mesh;
      add_quad(mesh, {-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, {0, 1, 0});
      // A single sheet has one normal, so without this flag its back would be lit as if it faced
      // the other way.
      mesh.two_sided = true;
      return mesh;
    }
    case PrimitiveMesh::quad: {
      MeshData mesh;
      add_quad(mesh, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
      mesh.two_sided = true;
      return mesh;
    }
    case PrimitiveMesh::box:
    case PrimitiveMesh::named:
      break;
  }
  // Boxes and named meshes leave the switch and end here, as would a kind added to the enumeration
  // without a case of its own.
  return box();
}

}  // namespace front
