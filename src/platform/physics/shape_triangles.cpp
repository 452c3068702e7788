// World-space triangles of bodies, for baking the navigation mesh. Curved
// shapes are approximated coarsely: the bake voxelises them anyway.
#include <cmath>

#include "platform/physics/bullet_world_impl.h"

namespace physics {

namespace {

constexpr float kPi = 3.14159265358979f;

struct Builder {
  CollisionWorld::Triangles& out;
  btTransform to_world;
  btVector3 centre;  // for outward winding of convex shapes
  int base = 0;

  void vertex(const btVector3& local) {
    btVector3 w = to_world(local);
    out.vertices.insert(out.vertices.end(), {float(w.x()), float(w.y()), float(w.z())});
  }
  // Winds each triangle so that its normal points away from the centre.
  void triangle(int a, int b, int c) {
    auto v = [&](int i) {
      const float* p = &out.vertices[size_t(base + i) * 3];
      return btVector3(p[0], p[1], p[2]);
    };
    btVector3 n = (v(b) - v(a)).cross(v(c) - v(a));
    btVector3 mid = (v(a) + v(b) + v(c)) / 3;
    if (n.dot(mid - to_world(centre)) < 0) std::swap(b, c);
    out.indices.insert(out.indices.end(), {base + a, base + b, base + c});
  }
};

// A capsule (or a sphere, with zero cylinder) along the local Y axis, as
// rings of latitude.
void rounded(Builder& bld, float radius, float half_cylinder, int axis) {
  const int segments = 12, rings = 4;  // rings per cap
  auto place = [&](float x, float y, float z) {
    if (axis == 0) return btVector3(y, x, z);
    if (axis == 2) return btVector3(x, z, y);
    return btVector3(x, y, z);
  };
  // Ring k from the top pole (k = 0) to the bottom pole (k = 2 * rings + 1).
  std::vector<std::pair<float, float>> ring;  // (y, ring radius)
  for (int k = 0; k <= rings; ++k) {
    float a = kPi / 2 * (1 - float(k) / rings);
    ring.push_back({half_cylinder + radius * std::sin(a), radius * std::cos(a)});
  }
  for (int k = 0; k <= rings; ++k) {
    float a = kPi / 2 * float(k) / rings;
    ring.push_back({-half_cylinder - radius * std::sin(a), radius * std::cos(a)});
  }
  for (auto [y, r] : ring)
    for (int s = 0; s < segments; ++s) {
      float t = 2 * kPi * s / segments;
      bld.vertex(place(r * std::cos(t), y, r * std::sin(t)));
    }
  int n = int(ring.size());
  for (int k = 0; k + 1 < n; ++k)
    for (int s = 0; s < segments; ++s) {
      int a = k * segments + s, b = k * segments + (s + 1) % segments;
      int c = (k + 1) * segments + s, d = (k + 1) * segments + (s + 1) % segments;
      bld.triangle(a, b, c);
      bld.triangle(b, d, c);
    }
}

}  // namespace

void CollisionWorld::append_triangles(BodyId id, Triangles& out) const {
  Impl::Body* b = impl_->find(id);
  if (!b) return;
  const Shape& s = b->desc.shape;
  Builder bld{out, b->object->getWorldTransform(), btVector3(0, 0, 0), int(out.vertices.size() / 3)};
  switch (s.kind) {
    case ShapeKind::box: {
      Vec3 h = s.half_extents;
      for (int i = 0; i < 8; ++i)
        bld.vertex(btVector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
      const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
      for (auto& f : faces) {
        bld.triangle(f[0], f[1], f[2]);
        bld.triangle(f[0], f[2], f[3]);
      }
      break;
    }
    case ShapeKind::sphere:
      rounded(bld, s.radius, 0, 1);
      break;
    case ShapeKind::capsule:
      rounded(bld, s.radius, std::max(0.0f, s.height / 2 - s.radius), s.axis);
      break;
    case ShapeKind::mesh:
      // Authored winding is kept: a mesh is not convex, so it has no inside.
      for (const Vec3& v : s.vertices)
        bld.vertex(btVector3(v.x * s.mesh_scale.x, v.y * s.mesh_scale.y, v.z * s.mesh_scale.z));
      for (uint32_t i : s.indices) out.indices.push_back(bld.base + int(i));
      break;
  }
}

}  // namespace physics
