#pragma once
// Builds the game's low-poly models from primitives: boxes, cylinders,
// capsules, cones and extruded outlines, each in its own colour and placed by
// the builder's current transform. Faces are flat shaded (every face has its
// own vertices), which gives the stylised, faceted look.
#include <vector>

#include "front/meshes.h"
#include "front/render_math.h"

namespace front {

class MeshBuilder {
 public:
  // Where the next shapes go: a matrix from shape space to mesh space.
  void set_transform(const Mat4& m) { transform_ = m; }
  const Mat4& transform() const { return transform_; }

  // An axis-aligned box around `center`.
  MeshBuilder& box(engine::Vector3 center, engine::Vector3 size, engine::Color color);
  // Upright (along y), centred on `center`; `segments` sides (3 or more).
  MeshBuilder& cylinder(engine::Vector3 center, float radius, float height, engine::Color color, int segments = 10);
  // A cone or truncated cone, upright, from `bottom_radius` at the base to
  // `top_radius` at the top.
  MeshBuilder& cone(engine::Vector3 base, float bottom_radius, float top_radius, float height, engine::Color color,
                    int segments = 8);
  // Upright; `height` includes the two half-sphere ends.
  MeshBuilder& capsule(engine::Vector3 center, float radius, float height, engine::Color color, int segments = 8);
  // An outline in the x-y plane (counter-clockwise, convex or not: it is
  // closed by a fan from its first point, so keep it star-shaped around that
  // point), extruded along z from -depth/2 to depth/2 around `center`.
  MeshBuilder& extrusion(const std::vector<engine::Vector2>& outline, float depth, engine::Vector3 center,
                         engine::Color color);

  const MeshData& mesh() const { return mesh_; }
  MeshData take() { return std::move(mesh_); }

 private:
  void triangle(engine::Vector3 a, engine::Vector3 b, engine::Vector3 c, engine::Color color);
  void quad(engine::Vector3 a, engine::Vector3 b, engine::Vector3 c, engine::Vector3 d, engine::Color color);

  Mat4 transform_;
  MeshData mesh_;
};

}  // namespace front
