#pragma once
// The few matrices the renderer needs, column-major as OpenGL reads them.
//
// The world is left-handed (x right, y up, z forward). View space keeps that
// frame with the camera at the origin looking along +z; the projection maps
// it to OpenGL's clip space, depth -1 at the near plane and +1 at the far one.
#include <array>

#include "platform/engine/math.h"

namespace engine {
class Transform;
}

namespace front {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& at(int row, int column) { return m[static_cast<size_t>(column * 4 + row)]; }
  float at(int row, int column) const { return m[static_cast<size_t>(column * 4 + row)]; }
  const float* data() const { return m.data(); }

  static Mat4 identity() { return {}; }
  static Mat4 translation(engine::Vector3 t);
  static Mat4 rotation(engine::Quaternion q);
  static Mat4 scale(engine::Vector3 s);
  // Translation, then rotation, then scale applied to points (T * R * S).
  static Mat4 trs(engine::Vector3 t, engine::Quaternion q, engine::Vector3 s);
  // Vertical field of view in degrees; aspect is width / height.
  static Mat4 perspective(float fov_degrees, float aspect, float near_plane, float far_plane);
  // World to view space of a camera at `position` turned by `rotation`.
  static Mat4 view(engine::Vector3 position, engine::Quaternion rotation);
  // Object space to world space, through every parent.
  static Mat4 local_to_world(const engine::Transform& transform);

  engine::Vector3 transform_point(engine::Vector3 p) const;  // with the divide by w
  engine::Vector3 transform_direction(engine::Vector3 d) const;
};

Mat4 operator*(const Mat4& a, const Mat4& b);

}  // namespace front
