// Vector, rotation and colour types shared by the engine and the game.
//
// Axes: Y up, Z forward, X right (a left-handed frame). Angles are in degrees
// wherever they cross this API. A positive yaw about Y turns forward towards
// right; a positive pitch about X turns forward downwards.
#pragma once

#include <cmath>
#include <iosfwd>

namespace engine {

struct Vector2 {
  float x = 0, y = 0;

  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }

  float length() const { return std::hypot(x, y); }

  constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr Vector2& operator/=(float s) { x /= s; y /= s; return *this; }
};

constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
constexpr Vector2 operator*(float s, Vector2 a) { return a * s; }
constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
constexpr bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }
std::ostream& operator<<(std::ostream& os, Vector2 v);

namespace mathf {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
// Lengths below this have no usable direction; also the absolute floor of
// approximately().
inline constexpr float kEpsilon = 1e-5f;

constexpr float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

// a + (b - a) * t, exact at both ends and when a == b.
constexpr float lerp_unclamped(float a, float b, float t) { return t == 1.0f ? b : a + (b - a) * t; }
constexpr float lerp(float a, float b, float t) { return lerp_unclamped(a, b, clamp01(t)); }
// Where v lies between a and b, clamped to 0..1; 0 when a == b.
constexpr float inverse_lerp(float a, float b, float v) { return a == b ? 0.0f : clamp01((v - a) / (b - a)); }

constexpr float sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

// Steps current towards target by at most max_delta; a negative max_delta moves away.
constexpr float move_towards(float current, float target, float max_delta) {
  const float diff = target - current;
  if ((diff < 0 ? -diff : diff) <= max_delta) return target;
  return current + sign(diff) * max_delta;
}

// Equal within a relative tolerance of kEpsilon, with kEpsilon as the
// absolute floor near zero. NaN is never approximately anything.
bool approximately(float a, float b);

// t wrapped into [0, length); 0 for a length of zero or less.
float repeat(float t, float length);
// t bounced back and forth between 0 and length.
float ping_pong(float t, float length);
// Shortest signed difference from current to target, in (-180, 180] degrees.
float delta_angle(float current, float target);

// Critically damped spring towards target (closed-form approximation).
// velocity carries the state between calls. smooth_time is roughly the time to
// reach the target and is at least 0.0001; the move is limited to max_speed
// (infinity for none). The result never passes the target: a step that would
// returns the target exactly with zero velocity. So does a step that ends
// within a hair of it (1e-6, relative above 1) or one that float rounding
// keeps from moving at all, so the motion always ends exactly on the target.
// A delta_time of zero or less changes nothing.
float smooth_damp(float current, float target, float& velocity, float smooth_time, float max_speed,
                  float delta_time);

}  // namespace mathf

struct Vector3 {
  float x = 0, y = 0, z = 0;

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }

  constexpr float sqr_length() const { return x * x + y * y + z * z; }
  // Summed in double so very long vectors do not overflow.
  float length() const {
    return static_cast<float>(std::sqrt(double(x) * x + double(y) * y + double(z) * z));
  }
  // Unit vector in the same direction; zero for vectors shorter than kEpsilon.
  Vector3 normalized() const;
  bool is_finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

  constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

  // The free functions below, also reachable as Vector3::name(...).
  static constexpr float dot(Vector3 a, Vector3 b);
  static constexpr Vector3 cross(Vector3 a, Vector3 b);
  static float distance(Vector3 a, Vector3 b);
  static float angle(Vector3 a, Vector3 b);
  static float signed_angle(Vector3 from, Vector3 to, Vector3 axis);
  static constexpr Vector3 lerp(Vector3 a, Vector3 b, float t);
  static constexpr Vector3 lerp_unclamped(Vector3 a, Vector3 b, float t);
  static Vector3 move_towards(Vector3 current, Vector3 target, float max_delta);
  static constexpr Vector3 project_on_plane(Vector3 v, Vector3 normal);
  static constexpr Vector3 project(Vector3 v, Vector3 onto);
  static constexpr Vector3 scale(Vector3 a, Vector3 b);
  static constexpr Vector3 min(Vector3 a, Vector3 b);
  static constexpr Vector3 max(Vector3 a, Vector3 b);
  static Vector3 clamp_length(Vector3 v, float max_length);
  static Vector3 smooth_damp(Vector3 current, Vector3 target, Vector3& velocity, float smooth_time,
                             float max_speed, float delta_time);
};

constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vector3 operator*(float s, Vector3 a) { return a * s; }
constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
constexpr bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
constexpr bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }
// Prints "(x, y, z)".
std::ostream& operator<<(std::ostream& os, Vector3 v);

constexpr float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Component formula of the usual cross product: cross(up, forward) == right.
constexpr Vector3 cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float distance(Vector3 a, Vector3 b) { return (a - b).length(); }
// Unsigned angle in degrees, 0..180; 0 when either vector is shorter than kEpsilon.
float angle(Vector3 a, Vector3 b);
// angle(from, to), negative when the turn from -> to is clockwise seen along axis
// (the sense of a negative rotation about axis).
float signed_angle(Vector3 from, Vector3 to, Vector3 axis);
constexpr Vector3 lerp_unclamped(Vector3 a, Vector3 b, float t) {
  return {mathf::lerp_unclamped(a.x, b.x, t), mathf::lerp_unclamped(a.y, b.y, t),
          mathf::lerp_unclamped(a.z, b.z, t)};
}
constexpr Vector3 lerp(Vector3 a, Vector3 b, float t) { return lerp_unclamped(a, b, mathf::clamp01(t)); }
// Moves current straight towards target by at most max_delta.
Vector3 move_towards(Vector3 current, Vector3 target, float max_delta);
// v without its part along normal; v unchanged when normal is (near) zero.
constexpr Vector3 project_on_plane(Vector3 v, Vector3 normal) {
  const float sqr = normal.sqr_length();
  if (sqr < mathf::kEpsilon * mathf::kEpsilon) return v;
  return v - normal * (dot(v, normal) / sqr);
}
// The part of v along onto; zero when onto is (near) zero.
constexpr Vector3 project(Vector3 v, Vector3 onto) {
  const float sqr = onto.sqr_length();
  if (sqr < mathf::kEpsilon * mathf::kEpsilon) return Vector3::zero();
  return onto * (dot(v, onto) / sqr);
}
constexpr Vector3 scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
constexpr Vector3 min(Vector3 a, Vector3 b) {
  return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
constexpr Vector3 max(Vector3 a, Vector3 b) {
  return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}
// v shortened to max_length if longer; zero for a max_length of zero or less.
Vector3 clamp_length(Vector3 v, float max_length);

inline Vector3 Vector3::normalized() const {
  const float len = length();
  if (!(len >= mathf::kEpsilon)) return len != len ? *this : zero();  // NaN stays visible
  return *this / len;
}

constexpr float Vector3::dot(Vector3 a, Vector3 b) { return engine::dot(a, b); }
constexpr Vector3 Vector3::cross(Vector3 a, Vector3 b) { return engine::cross(a, b); }
inline float Vector3::distance(Vector3 a, Vector3 b) { return engine::distance(a, b); }
inline float Vector3::angle(Vector3 a, Vector3 b) { return engine::angle(a, b); }
inline float Vector3::signed_angle(Vector3 f, Vector3 t, Vector3 axis) { return engine::signed_angle(f, t, axis); }
constexpr Vector3 Vector3::lerp(Vector3 a, Vector3 b, float t) { return engine::lerp(a, b, t); }
constexpr Vector3 Vector3::lerp_unclamped(Vector3 a, Vector3 b, float t) { return engine::lerp_unclamped(a, b, t); }
inline Vector3 Vector3::move_towards(Vector3 c, Vector3 t, float d) { return engine::move_towards(c, t, d); }
constexpr Vector3 Vector3::project_on_plane(Vector3 v, Vector3 n) { return engine::project_on_plane(v, n); }
constexpr Vector3 Vector3::project(Vector3 v, Vector3 onto) { return engine::project(v, onto); }
constexpr Vector3 Vector3::scale(Vector3 a, Vector3 b) { return engine::scale(a, b); }
constexpr Vector3 Vector3::min(Vector3 a, Vector3 b) { return engine::min(a, b); }
constexpr Vector3 Vector3::max(Vector3 a, Vector3 b) { return engine::max(a, b); }
inline Vector3 Vector3::clamp_length(Vector3 v, float m) { return engine::clamp_length(v, m); }

namespace mathf {
// The vector form of smooth_damp: the same spring along the line to the
// target, the speed limit applied to the length of the move.
Vector3 smooth_damp(Vector3 current, Vector3 target, Vector3& velocity, float smooth_time, float max_speed,
                    float delta_time);
}  // namespace mathf

inline Vector3 Vector3::smooth_damp(Vector3 c, Vector3 t, Vector3& v, float st, float ms, float dt) {
  return mathf::smooth_damp(c, t, v, st, ms, dt);
}

// A rotation as a unit quaternion (vector part x, y, z; scalar part w).
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // Roll about Z first, then pitch about X, then yaw about Y:
  // euler(x, y, z) == angle_axis(y, up) * angle_axis(x, right) * angle_axis(z, forward).
  static Quaternion euler(float x, float y, float z);
  static Quaternion euler(Vector3 angles) { return euler(angles.x, angles.y, angles.z); }
  // Rotation of degrees about axis; identity for a (near) zero axis.
  static Quaternion angle_axis(float degrees, Vector3 axis);
  // Rotation whose forward is forward and whose up is as close to up as it can
  // be. A zero forward gives identity; a forward parallel to up keeps a level
  // right-hand side (pitch of +-90 with no roll).
  static Quaternion look_rotation(Vector3 forward, Vector3 up = Vector3::up());
  // Shortest rotation turning from's direction into to's; identity for zero vectors.
  static Quaternion from_to_rotation(Vector3 from, Vector3 to);
  static Quaternion inverse(Quaternion q);
  static constexpr float dot(Quaternion a, Quaternion b);
  static float angle(Quaternion a, Quaternion b);
  static Quaternion slerp(Quaternion a, Quaternion b, float t);
  static Quaternion slerp_unclamped(Quaternion a, Quaternion b, float t);
  static Quaternion lerp(Quaternion a, Quaternion b, float t);
  static Quaternion rotate_towards(Quaternion from, Quaternion to, float max_degrees);

  // Euler angles (pitch, yaw, roll) of this rotation, each in [0, 360).
  Vector3 to_euler() const;
  // Unit length; identity for a zero quaternion.
  Quaternion normalized() const;
  bool is_finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
};

// a * b applies b first, then a.
constexpr Quaternion operator*(Quaternion a, Quaternion b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Rotates v by q (q assumed unit length).
constexpr Vector3 operator*(Quaternion q, Vector3 v) {
  const Vector3 u{q.x, q.y, q.z};
  const Vector3 t = cross(u, v) * 2.0f;
  return v + t * q.w + cross(u, t);
}
// The same rotation with every component negated.
constexpr Quaternion operator-(Quaternion q) { return {-q.x, -q.y, -q.z, -q.w}; }
constexpr bool operator==(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
constexpr bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }
// Prints "(x, y, z, w)".
std::ostream& operator<<(std::ostream& os, Quaternion q);

constexpr float dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// Conjugate over squared length; identity for a zero quaternion.
Quaternion inverse(Quaternion q);
// Angle in degrees (0..180) of the rotation that takes a to b.
float angle(Quaternion a, Quaternion b);
// Spherical interpolation along the shorter arc; t clamped to 0..1, exactly
// a at 0 and b at 1.
Quaternion slerp(Quaternion a, Quaternion b, float t);
Quaternion slerp_unclamped(Quaternion a, Quaternion b, float t);
// Normalised linear interpolation along the shorter arc; t clamped to 0..1.
Quaternion lerp(Quaternion a, Quaternion b, float t);
// Turns from towards to by at most max_degrees; exactly to once within reach.
// A max_degrees of zero or less leaves from as it is.
Quaternion rotate_towards(Quaternion from, Quaternion to, float max_degrees);

inline Quaternion Quaternion::inverse(Quaternion q) { return engine::inverse(q); }
constexpr float Quaternion::dot(Quaternion a, Quaternion b) { return engine::dot(a, b); }
inline float Quaternion::angle(Quaternion a, Quaternion b) { return engine::angle(a, b); }
inline Quaternion Quaternion::slerp(Quaternion a, Quaternion b, float t) { return engine::slerp(a, b, t); }
inline Quaternion Quaternion::slerp_unclamped(Quaternion a, Quaternion b, float t) {
  return engine::slerp_unclamped(a, b, t);
}
inline Quaternion Quaternion::lerp(Quaternion a, Quaternion b, float t) { return engine::lerp(a, b, t); }
inline Quaternion Quaternion::rotate_towards(Quaternion f, Quaternion t, float d) {
  return engine::rotate_towards(f, t, d);
}

struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }

  static constexpr Color lerp(Color from, Color to, float t);
};

constexpr bool operator==(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
constexpr bool operator!=(Color a, Color b) { return !(a == b); }
// Prints "RGBA(r, g, b, a)".
std::ostream& operator<<(std::ostream& os, Color c);

// Channel-wise interpolation; t clamped to 0..1.
constexpr Color lerp(Color from, Color to, float t) {
  return {mathf::lerp(from.r, to.r, t), mathf::lerp(from.g, to.g, t), mathf::lerp(from.b, to.b, t),
          mathf::lerp(from.a, to.a, t)};
}
constexpr Color Color::lerp(Color from, Color to, float t) { return engine::lerp(from, to, t); }

}  // namespace engine
