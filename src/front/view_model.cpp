#include "front/view_model.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "front/mesh_builder.h"

namespace front {

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;

constexpr Vector3 kGripAt{0.21f, -0.22f, 0.5f};  // metres right, up and ahead of the eye
constexpr float kYaw = -1.2f;   // degrees: the barrel a touch inwards, at the crosshair
constexpr float kCant = -5.0f;  // degrees of roll: the rifle tipped towards the eye
constexpr Color kGlove{0.16f, 0.14f, 0.12f, 1};
constexpr Color kSleeve{0.30f, 0.33f, 0.22f, 1};
constexpr Color kCuff{0.24f, 0.26f, 0.18f, 1};

// A limb as a box from `from` to `to`, `thickness` across.
void limb(MeshBuilder& b, Vector3 from, Vector3 to, float thickness, Color color) {
  const Vector3 along = to - from;
  b.set_transform(Mat4::translation((from + to) * 0.5f) *
                  Mat4::rotation(Quaternion::look_rotation(along.normalized(), Vector3::up())));
  b.box({}, {thickness, thickness, along.length()}, color);
  b.set_transform(Mat4::identity());
}

MeshData make_hands(const Model& gun) {
  MeshBuilder b;
  // Right hand round the grip, its forearm back and down out of the picture.
  b.box({0.004f, -0.062f, 0.012f}, {0.066f, 0.082f, 0.085f}, kGlove);
  b.box({0.038f, -0.03f, 0.035f}, {0.02f, 0.024f, 0.05f}, kGlove);  // the trigger finger's knuckles
  limb(b, {0.012f, -0.09f, -0.035f}, {0.07f, -0.2f, -0.32f}, 0.085f, kSleeve);
  limb(b, {0.01f, -0.085f, -0.03f}, {0.02f, -0.11f, -0.08f}, 0.09f, kCuff);
  // Left hand under the fore-end, the arm reaching in from the lower left.
  const float fore = muzzle_of(gun).z * 0.55f;
  b.box({-0.004f, -0.048f, fore}, {0.078f, 0.055f, 0.105f}, kGlove);
  b.box({-0.036f, -0.005f, fore + 0.01f}, {0.016f, 0.05f, 0.08f}, kGlove);  // the thumb along the side
  limb(b, {-0.03f, -0.075f, fore - 0.03f}, {-0.24f, -0.25f, fore - 0.34f}, 0.085f, kSleeve);
  limb(b, {-0.025f, -0.07f, fore - 0.035f}, {-0.06f, -0.1f, fore - 0.09f}, 0.092f, kCuff);
  return b.take();
}

}  // namespace

float view_kick(float since_shot) {
  if (since_shot < 0 || since_shot >= kViewKickSeconds) return 0;
  const float t = 1 - since_shot / kViewKickSeconds;
  return t * t;  // sharp at the shot, settling softly
}

Mat4 view_model_pose(const ViewModelMotion& m) {
  const float walk = std::clamp(m.walk, 0.0f, 1.0f);
  const float kick = std::clamp(m.kick, 0.0f, 1.0f);
  const float reload = std::clamp(m.reload, 0.0f, 1.0f);
  // A figure of eight while walking, a slow drift while standing.
  const float sway_x = 0.007f * walk * std::sin(m.walk_phase);
  const float sway_y = -0.006f * walk * std::abs(std::cos(m.walk_phase)) + 0.0015f * std::sin(m.time * 1.3f);
  const Vector3 at = kGripAt + Vector3{sway_x, sway_y - 0.07f * reload + 0.008f * kick, -0.045f * kick};
  const Quaternion turn = Quaternion::euler(-7 * kick + 28 * reload + 1.2f * walk * std::sin(2 * m.walk_phase),
                                            kYaw + 1.5f * walk * std::sin(m.walk_phase), kCant - 18 * reload);
  return Mat4::translation(at) * Mat4::rotation(turn);
}

Vector3 muzzle_of(const Model& gun) { return {0, 0.04f, gun.box.max().z}; }

const MeshData& view_model_hands(const Model& gun) {
  static std::map<const Model*, MeshData> hands;
  auto it = hands.find(&gun);
  if (it == hands.end()) it = hands.emplace(&gun, make_hands(gun)).first;
  return it->second;
}

}  // namespace front
