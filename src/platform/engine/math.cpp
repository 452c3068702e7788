#include "platform/engine/math.h"

#include <algorithm>
#include <limits>
#include <ostream>

namespace engine {

namespace {

constexpr double kDoubleDeg2Rad = 3.14159265358979323846 / 180.0;
constexpr double kDoubleRad2Deg = 180.0 / 3.14159265358979323846;

// A smooth-damp step snaps onto its target when it ends this close to it
// (relative to the target's size, absolute below 1). Without this the spring
// creeps on for hundreds of frames, decaying through the denormals when the
// target is zero.
constexpr float kSettleTolerance = 1e-6f;
// A step that rounds to no movement at all while the spring still pulls has
// stalled for good on the float grid (one ulp short of the target, or more
// with long smooth times); within this relative distance it snaps too.
constexpr float kStallTolerance = 1e-3f;

struct SpringStep {
  float omega;
  float decay;
};

// Shared by the float and vector forms: omega = 2 / smooth_time and the
// rational approximation of exp(-omega * dt).
SpringStep spring_step(float smooth_time, float delta_time) {
  const float omega = 2.0f / smooth_time;
  const float x = omega * delta_time;
  return {omega, 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x)};
}

// Wraps an angle in degrees into [0, 360) after rounding to float.
float wrap_degrees(double degrees) {
  float wrapped = static_cast<float>(std::fmod(degrees, 360.0));
  if (wrapped < 0.0f) wrapped += 360.0f;
  if (wrapped >= 360.0f) wrapped -= 360.0f;  // -1e-9 + 360 rounds to 360
  return wrapped + 0.0f;                      // no negative zero
}

}  // namespace

std::ostream& operator<<(std::ostream& os, Vector2 v) { return os << '(' << v.x << ", " << v.y << ')'; }

std::ostream& operator<<(std::ostream& os, Vector3 v) {
  return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

std::ostream& operator<<(std::ostream& os, Quaternion q) {
  return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

std::ostream& operator<<(std::ostream& os, Color c) {
  return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

// ---------------------------------------------------------------- mathf

namespace mathf {

bool approximately(float a, float b) {
  if (a == b) return true;  // also equal infinities
  const float scale = std::max({1.0f, std::fabs(a), std::fabs(b)});
  return std::fabs(a - b) <= kEpsilon * scale;
}

float repeat(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  float r = t - std::floor(t / length) * length;
  if (r < 0.0f) r += length;
  if (r >= length) r = 0.0f;  // a value just below zero rounds up to length
  return r;
}

float ping_pong(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  const float r = repeat(t, length * 2.0f);
  return length - std::fabs(r - length);
}

float delta_angle(float current, float target) {
  float d = repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float smooth_damp(float current, float target, float& velocity, float smooth_time, float max_speed,
                  float delta_time) {
  if (!(delta_time > 0.0f)) return current;  // no time passed (or garbage): nothing moves
  if (std::isinf(delta_time)) {
    velocity = 0.0f;
    return target;
  }
  smooth_time = std::max(0.0001f, smooth_time);
  const SpringStep step = spring_step(smooth_time, delta_time);

  // Chase a stand-in target no farther than the speed limit allows.
  const float max_change = std::max(0.0f, max_speed) * smooth_time;
  const float change = clamp(current - target, -max_change, max_change);
  const float chased = current - change;

  const float temp = (velocity + step.omega * change) * delta_time;
  velocity = (velocity - step.omega * temp) * step.decay;
  const float result = chased + (change + temp) * step.decay;

  const bool passed = (current < target && result > target) || (current > target && result < target);
  const float scale = std::max(1.0f, std::fabs(target));
  const float remaining = std::fabs(result - target);
  const bool settled = remaining <= kSettleTolerance * scale && std::fabs(velocity) * delta_time <= kSettleTolerance * scale;
  const bool stalled = result == current && change != 0.0f && remaining <= kStallTolerance * scale;
  if (passed || settled || stalled) {
    velocity = 0.0f;
    return target;
  }
  return result;
}

Vector3 smooth_damp(Vector3 current, Vector3 target, Vector3& velocity, float smooth_time, float max_speed,
                    float delta_time) {
  if (!(delta_time > 0.0f)) return current;
  if (std::isinf(delta_time)) {
    velocity = Vector3::zero();
    return target;
  }
  smooth_time = std::max(0.0001f, smooth_time);
  const SpringStep step = spring_step(smooth_time, delta_time);

  const Vector3 change = engine::clamp_length(current - target, std::max(0.0f, max_speed) * smooth_time);
  const Vector3 chased = current - change;

  const Vector3 temp = (velocity + step.omega * change) * delta_time;
  velocity = (velocity - step.omega * temp) * step.decay;
  const Vector3 result = chased + (change + temp) * step.decay;

  // Passed: the result lies beyond the target as seen from where we started.
  const bool passed = dot(target - current, result - target) > 0.0f;
  const float scale = std::max(1.0f, target.length());
  const float remaining = distance(result, target);
  const bool settled = remaining <= kSettleTolerance * scale && velocity.length() * delta_time <= kSettleTolerance * scale;
  const bool stalled = result == current && change != Vector3::zero() && remaining <= kStallTolerance * scale;
  if (passed || settled || stalled) {
    velocity = Vector3::zero();
    return target;
  }
  return result;
}

}  // namespace mathf

// ---------------------------------------------------------------- Vector3

float angle(Vector3 a, Vector3 b) {
  if (a.length() < mathf::kEpsilon || b.length() < mathf::kEpsilon) return 0.0f;
  // atan2 keeps small and near-180 angles precise where acos of the dot does not.
  const Vector3 na = a.normalized();
  const Vector3 nb = b.normalized();
  return std::atan2(cross(na, nb).length(), dot(na, nb)) * mathf::kRad2Deg;
}

float signed_angle(Vector3 from, Vector3 to, Vector3 axis) {
  const float unsigned_angle = angle(from, to);
  return dot(axis, cross(from, to)) < 0.0f ? -unsigned_angle : unsigned_angle;
}

Vector3 move_towards(Vector3 current, Vector3 target, float max_delta) {
  const Vector3 diff = target - current;
  const float dist = diff.length();
  if (dist <= max_delta || dist == 0.0f) return target;
  return current + diff / dist * max_delta;
}

Vector3 clamp_length(Vector3 v, float max_length) {
  if (!(max_length > 0.0f)) return Vector3::zero();
  const float len = v.length();
  if (len <= max_length) return v;
  return v * (max_length / len);
}

// ---------------------------------------------------------------- Quaternion

namespace {

// Quaternion from an orthonormal basis given as its columns (right, up, forward).
Quaternion from_basis(Vector3 r, Vector3 u, Vector3 f) {
  const double m00 = r.x, m10 = r.y, m20 = r.z;
  const double m01 = u.x, m11 = u.y, m21 = u.z;
  const double m02 = f.x, m12 = f.y, m22 = f.z;
  const double trace = m00 + m11 + m22;
  double x, y, z, w;
  // Divide by the largest of the four candidates to stay well conditioned.
  if (trace > 0.0) {
    const double s = std::sqrt(trace + 1.0) * 2.0;
    w = 0.25 * s;
    x = (m21 - m12) / s;
    y = (m02 - m20) / s;
    z = (m10 - m01) / s;
  } else if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
    w = (m21 - m12) / s;
    x = 0.25 * s;
    y = (m01 + m10) / s;
    z = (m02 + m20) / s;
  } else if (m11 > m22) {
    const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
    w = (m02 - m20) / s;
    x = (m01 + m10) / s;
    y = 0.25 * s;
    z = (m12 + m21) / s;
  } else {
    const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
    w = (m10 - m01) / s;
    x = (m02 + m20) / s;
    y = (m12 + m21) / s;
    z = 0.25 * s;
  }
  return Quaternion{float(x), float(y), float(z), float(w)}.normalized();
}

}  // namespace

namespace {

// Sine and cosine of half an angle in degrees, in float: a float angle
// carries no more than that. Turns about one axis (the common case) leave
// the other two angles at zero, whose values are exact.
struct HalfTurn {
  float s, c = 1;
  explicit HalfTurn(float degrees) : s(degrees) {  // sin(+-0) is +-0
    if (degrees == 0.0f) return;
    const float half = degrees * (mathf::kDeg2Rad * 0.5f);
    s = std::sin(half);
    c = std::cos(half);
  }
};

}  // namespace

Quaternion Quaternion::euler(float x, float y, float z) {
  const HalfTurn px(x), py(y), pz(z);
  const float sx = px.s, cx = px.c, sy = py.s, cy = py.c, sz = pz.s, cz = pz.c;
  // yaw * pitch * roll, multiplied out.
  return {cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
          cy * cx * cz + sy * sx * sz};
}

Vector3 Quaternion::to_euler() const {
  double qx = x, qy = y, qz = z, qw = w;
  const double norm = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
  if (!(norm > 0.0) || !std::isfinite(norm)) return Vector3::zero();
  qx /= norm, qy /= norm, qz /= norm, qw /= norm;

  // The rotation matrix is yaw * pitch * roll; its middle row is
  // (cos p sin r, cos p cos r, -sin p) and its last column
  // (cos p sin y, -sin p, cos p cos y).
  const double m10 = 2.0 * (qx * qy + qw * qz);
  const double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
  const double m12 = 2.0 * (qy * qz - qw * qx);
  const double m02 = 2.0 * (qx * qz + qw * qy);
  const double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);
  const double cos_pitch = std::hypot(m10, m11);
  const double pitch = std::atan2(-m12, cos_pitch);
  double yaw, roll;
  if (cos_pitch > 1e-9) {
    yaw = std::atan2(m02, m22);
    roll = std::atan2(m10, m11);
  } else {
    // Looking straight up or down: yaw and roll turn about the same axis, so
    // put it all in yaw. With zero roll, m00 = cos y and m20 = -sin y.
    const double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
    const double m20 = 2.0 * (qx * qz - qw * qy);
    yaw = std::atan2(-m20, m00);
    roll = 0.0;
  }
  return {wrap_degrees(pitch * kDoubleRad2Deg), wrap_degrees(yaw * kDoubleRad2Deg),
          wrap_degrees(roll * kDoubleRad2Deg)};
}

Quaternion Quaternion::angle_axis(float degrees, Vector3 axis) {
  const Vector3 n = axis.normalized();
  if (n == Vector3::zero() || !n.is_finite()) return identity();
  const double half = degrees * kDoubleDeg2Rad * 0.5;
  const double s = std::sin(half);
  return {float(n.x * s), float(n.y * s), float(n.z * s), float(std::cos(half))};
}

Quaternion Quaternion::look_rotation(Vector3 forward, Vector3 up) {
  const Vector3 f = forward.normalized();
  if (f == Vector3::zero() || !f.is_finite()) return identity();
  // Right from the requested up; if up is parallel to forward (or zero), fall
  // back to the world up, and failing that (forward is vertical) to the world right.
  Vector3 r = cross(up, f).normalized();
  if (r == Vector3::zero() || !r.is_finite()) r = cross(Vector3::up(), f).normalized();
  if (r == Vector3::zero()) r = Vector3::right();
  const Vector3 u = cross(f, r);
  return from_basis(r, u, f);
}

Quaternion Quaternion::from_to_rotation(Vector3 from, Vector3 to) {
  const Vector3 a = from.normalized();
  const Vector3 b = to.normalized();
  if (a == Vector3::zero() || b == Vector3::zero() || !a.is_finite() || !b.is_finite()) return identity();
  const float d = engine::dot(a, b);
  if (d < -1.0f + 1e-6f) {
    // Opposite directions: half a turn about any axis square to from.
    Vector3 axis = cross(a, Vector3::right()).normalized();
    if (axis == Vector3::zero()) axis = cross(a, Vector3::up()).normalized();
    return {axis.x, axis.y, axis.z, 0.0f};
  }
  // The half-way quaternion: (a x b, 1 + a.b) normalised is the rotation a -> b.
  const Vector3 c = cross(a, b);
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion Quaternion::normalized() const {
  // Float where the sum of squares is a normal number; double for the tiny
  // and huge ones float would lose (or overflow on).
  const float sq = x * x + y * y + z * z + w * w;
  if (sq > 1e-30f && sq < 1e30f) {
    const float norm = std::sqrt(sq);
    return {x / norm, y / norm, z / norm, w / norm};
  }
  const double norm = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
  if (!(norm > 0.0)) return identity();
  return {float(x / norm), float(y / norm), float(z / norm), float(w / norm)};
}

Quaternion inverse(Quaternion q) {
  const float sqr = dot(q, q);
  if (!(sqr > 0.0f)) return Quaternion::identity();
  return {-q.x / sqr, -q.y / sqr, -q.z / sqr, q.w / sqr};
}

float angle(Quaternion a, Quaternion b) {
  // The relative rotation's half angle from its vector and scalar parts.
  const Quaternion rel = inverse(a) * b;
  const float vector_len = Vector3{rel.x, rel.y, rel.z}.length();
  const float degrees = 2.0f * std::atan2(vector_len, std::fabs(rel.w)) * mathf::kRad2Deg;
  return std::min(degrees, 180.0f);
}

Quaternion slerp_unclamped(Quaternion a, Quaternion b, float t) {
  double d = dot(a, b);
  if (d < 0.0) {  // the other sign of b is the shorter way round
    b = -b;
    d = -d;
  }
  double wa, wb;
  if (d > 0.9995) {
    // Nearly the same rotation: sin(theta) is too small to divide by.
    wa = 1.0 - t;
    wb = t;
  } else {
    const double theta = std::acos(std::min(d, 1.0));
    const double s = std::sin(theta);
    wa = std::sin((1.0 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  return Quaternion{float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y), float(wa * a.z + wb * b.z),
                    float(wa * a.w + wb * b.w)}
      .normalized();
}

Quaternion slerp(Quaternion a, Quaternion b, float t) {
  if (!(t > 0.0f)) return a;
  if (t >= 1.0f) return b;
  return slerp_unclamped(a, b, t);
}

Quaternion lerp(Quaternion a, Quaternion b, float t) {
  t = mathf::clamp01(t);
  if (dot(a, b) < 0.0f) b = -b;
  const float s = 1.0f - t;
  return Quaternion{s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z, s * a.w + t * b.w}.normalized();
}

Quaternion rotate_towards(Quaternion from, Quaternion to, float max_degrees) {
  const float total = angle(from, to);
  if (total <= max_degrees || total == 0.0f) return to;
  if (!(max_degrees > 0.0f)) return from;
  return slerp_unclamped(from, to, max_degrees / total);
}

}  // namespace engine
