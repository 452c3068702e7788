/*
 * Builds the renderer's matrices and carries points and directions through them. The basic
 * builders start from the identity that a default Mat4 holds and overwrite the cells that differ;
 * operator* joins them, with the right-hand matrix acting on a point first. perspective leaves the
 * distance in w, and transform_point divides by it.
 */
#include "front/render_math.h"

#include <cmath>

#include "platform/engine/game_object.h"

namespace front {

using engine::Quaternion;
using engine::Vector3;

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.at(r, k) * b.at(k, c);
      out.at(r, c) = sum;
    }
  return out;
}

Mat4 Mat4::translation(Vector3 t) {
  Mat4 out;
  out.at(0, 3) = t.x;
  out.at(1, 3) = t.y;
  out.at(2, 3) = t.z;
  return out;
}

Mat4 Mat4::rotation(Quaternion q) {
  // The images of the three axes are the columns.
  const Vector3 x = q * Vector3::right(), y = q * Vector3::up(), z = q * Vector3::forward();
  Mat4 out;
  const Vector3 columns[3] = {x, y, z};
  for (int c = 0; c < 3; ++c) {
    out.at(0, c) = columns[c].x;
    out.at(1, c) = columns[c].y;
    out.at(2, c) = columns[c].z;
  }
  return out;
}

Mat4 Mat4::scale(Vector3 s) {
  Mat4 out;
  out.at(0, 0) = s.x;
  out.at(1, 1) = s.y;
  out.at(2, 2) = s.z;
  return out;
}

Mat4 Mat4::trs(Vector3 t, Quaternion q, Vector3 s) { return translation(t) * rotation(q) * scale(s); }

Mat4 Mat4::perspective(float fov_degrees, float aspect, float near_plane, float far_plane) {
  const float f = 1.0f / std::tan(fov_degrees * engine::mathf::kDeg2Rad * 0.5f);
  Mat4 out;
  out.at(0, 0) = f / aspect;
  out.at(1, 1) = f;
  // After the divide by w, depth is this cell plus the next one over z. With near 1 and far 3 they
  // are 2 and -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1.
  out.at(2, 2) = (far_plane + near_plane) / (far_plane - near_plane);
  out.at(2, 3) = -2.0f * far_plane * near_plane / (far_plane - near_plane);
  out.at(3, 2) = 1;  // w is the distance in front of the camera
  out.at(3, 3) = 0;
  return out;
}

Mat4 Mat4::view(Vector3 position, Quaternion rotation) {
  // Undoes the camera's placement in reverse: first the position, then the turn.
  return Mat4::rotation(engine::inverse(rotation)) * translation(-position);
}

Mat4 Mat4::local_to_world(const engine::Transform& transform) {
  const Mat4 local = trs(transform.local_position(), transform.local_rotation(), transform.local_scale());
  const engine::Transform* parent = transform.parent();
  // Recurses to the root, so the outermost parent's matrix ends up leftmost.
  return parent ? local_to_world(*parent) * local : local;
}

Vector3 Mat4::transform_point(Vector3 p) const {
  const float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
  const float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
  const float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
  const float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
  // With w = 0 there is no finite point, and the undivided values are returned.
  return w != 0 ? Vector3{x / w, y / w, z / w} : Vector3{x, y, z};
}

Vector3 Mat4::transform_direction(Vector3 d) const {
  return {at(0, 0) * d.x + at(0, 1) * d.y + at(0, 2) * d.z, at(1, 0) * d.x + at(1, 1) * d.y + at(1, 2) * d.z,
          at(2, 0) * d.x + at(2, 1) * d.y + at(2, 2) * d.z};
}

}  // namespace front
