/*
 * Turns simple solids into flat-shaded triangles in one growing mesh. The shape methods work out
 * corners in shape space and pass them to quad() or triangle(); quad() splits into two triangle()
 * calls, so triangle() alone applies the transform and appends to the mesh. The transform counts
 * at the moment a shape is added: set it first, and a later change leaves earlier shapes where
 * they are.
 */
#include "front/mesh_builder.h"

#include <cmath>

namespace front {

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using engine::mathf::kPi;

// The normal is taken after the corners are transformed, so it stays perpendicular to the face
// under uneven scaling. Pass corners so that (b - a) x (c - a) points outwards; a mirroring
// transform would turn it inwards.
void MeshBuilder::triangle(Vector3 a, Vector3 b, Vector3 c, Color color) {
  a = transform_.transform_point(a);
  b = transform_.transform_point(b);
  c = transform_.transform_point(c);
  Vector3 n = engine::cross(b - a, c - a);
  // The cross product's length is twice the area, so this drops triangles below about 5e-11 square
  // units. Returning before anything is appended leaves no stray vertices.
  if (n.sqr_length() <= 1e-20f) return;  // degenerate after scaling
  n = n.normalized();
  const auto base = static_cast<std::uint32_t>(mesh_.vertices.size());
  for (Vector3 p : {a, b, c}) mesh_.vertices.push_back({p, n, color});
  for (std::uint32_t i : {0u, 1u, 2u}) mesh_.indices.push_back(base + i);
}

// Corners go round the edge in order. Each half gets its own normal, so the face looks flat only
// if d lies in the plane of the other three.
void MeshBuilder::quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color color) {
  triangle(a, b, c, color);
  triangle(a, c, d, color);
}

MeshBuilder& MeshBuilder::box(Vector3 c, Vector3 size, Color color) {
  const Vector3 h = size * 0.5f;
  const Vector3 p[8] = {{c.x - h.x, c.y - h.y, c.z - h.z}, {c.x + h.x, c.y - h.y, c.z - h.z},
                        {c.x + h.x, c.y + h.y, c.z - h.z}, {c.x - h.x, c.y + h.y, c.z - h.z},
                        {c.x - h.x, c.y - h.y, c.z + h.z}, {c.x + h.x, c.y - h.y, c.z + h.z},
                        {c.x + h.x, c.y + h.y, c.z + h.z}, {c.x - h.x, c.y + h.y, c.z + h.z}};
  // Each face's corners, wound so the cross product points outwards.
  quad(p[0], p[3], p[2], p[1], color);  // -z
  quad(p[4], p[5], p[6], p[7], color);  // +z
  quad(p[0], p[4], p[7], p[3], color);  // -x
  quad(p[1], p[2], p[6], p[5], color);  // +x
  quad(p[3], p[7], p[6], p[2], color);  // +y
  quad(p[0], p[1], p[5], p[4], color);  // -y
  return *this;
}

// Each segment adds its slice of the side, the base and, for a truncated cone, the top. With r1 at
// zero or below the side ends in a point and needs no top.
MeshBuilder& MeshBuilder::cone(Vector3 base, float r0, float r1, float height, Color color, int segments) {
  if (segments < 3) segments = 3;
  const Vector3 top = base + Vector3{0, height, 0};
  for (int s = 0; s < segments; ++s) {
    const float t0 = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    const float t1 = 2 * kPi * static_cast<float>(s + 1) / static_cast<float>(segments);
    const Vector3 d0{std::cos(t0), 0, std::sin(t0)}, d1{std::cos(t1), 0, std::sin(t1)};
    const Vector3 a = base + d0 * r0, b = base + d1 * r0, c = top + d1 * r1, d = top + d0 * r1;
    if (r1 > 0) quad(a, d, c, b, color);
    else triangle(a, top, b, color);
    triangle(base, a, b, color);
    if (r1 > 0) triangle(top, c, d, color);
  }
  return *this;
}

// cone() starts at its base, so the centre moves down half the height: centre y 0.45 with height
// 0.9 starts at 0.
MeshBuilder& MeshBuilder::cylinder(Vector3 center, float radius, float height, Color color, int segments) {
  return cone(center - Vector3{0, height / 2, 0}, radius, radius, height, color, segments);
}

MeshBuilder& MeshBuilder::capsule(Vector3 center, float radius, float height, Color color, int segments) {
  if (segments < 3) segments = 3;
  // A height under two radii leaves no straight part and gives a full sphere, taller than asked:
  // radius 0.5 with height 0.8 comes out 1.0 high.
  const float body = std::max(height - 2 * radius, 0.0f);
  constexpr int kRings = 4;  // per half sphere
  // Rings from the top pole down: each ring's height and radius.
  std::vector<std::pair<float, float>> rings;
  for (int r = 0; r <= kRings; ++r) {
    const float phi = kPi / 2 * static_cast<float>(r) / kRings;
    rings.push_back({body / 2 + radius * std::cos(phi), radius * std::sin(phi)});
  }
  // Starts at the equator again, so that ring exists at both +body/2 and -body/2, and the strip
  // between the two is the straight side.
  for (int r = kRings; r >= 0; --r) {
    const float phi = kPi / 2 * static_cast<float>(r) / kRings;
    rings.push_back({-body / 2 - radius * std::cos(phi), radius * std::sin(phi)});
  }
  for (size_t r = 0; r + 1 < rings.size(); ++r)
    for (int s = 0; s < segments; ++s) {
      const float t0 = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const float t1 = 2 * kPi * static_cast<float>(s + 1) / static_cast<float>(segments);
      const auto at = [&](size_t ring, float t) {
        return center + Vector3{std::cos(t) * rings[ring].second, rings[ring].first, std::sin(t) * rings[ring].second};
      };
      const Vector3 a = at(r, t0), b = at(r, t1), c = at(r + 1, t1), d = at(r + 1, t0);
      // At a pole the ring's radius is 0 and two corners coincide, so one triangle fills the cell.
      if (rings[r].second <= 0) triangle(a, c, d, color);
      else if (rings[r + 1].second <= 0) triangle(a, b, c, color);
      else quad(a, b, c, d, color);
    }
  return *this;
}

// An outline of n points gives n - 2 triangles per end and n side quads: six points make 4 + 4 +
// 12 = 20 triangles. A clockwise outline would turn the faces inwards.
MeshBuilder& MeshBuilder::extrusion(const std::vector<Vector2>& outline, float depth, Vector3 c, Color color) {
  if (outline.size() < 3) return *this;
  const float h = depth / 2;
  const auto front = [&](Vector2 p) { return c + Vector3{p.x, p.y, -h}; };
  const auto back = [&](Vector2 p) { return c + Vector3{p.x, p.y, h}; };
  for (size_t i = 1; i + 1 < outline.size(); ++i) {
    // The front end looks towards -z, so its fan runs opposite to the back one.
    triangle(front(outline[0]), front(outline[i + 1]), front(outline[i]), color);
    triangle(back(outline[0]), back(outline[i]), back(outline[i + 1]), color);
  }
  for (size_t i = 0; i < outline.size(); ++i) {
    // The modulo joins the last point to the first, closing the side.
    const Vector2 a = outline[i], b = outline[(i + 1) % outline.size()];
    quad(front(a), front(b), back(b), back(a), color);
  }
  return *this;
}

}  // namespace front
