#include "front/models.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "front/mesh_builder.h"

namespace front {

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// ---- palette ----------------------------------------------------------------

constexpr Color kUniform{0.36f, 0.40f, 0.26f, 1};
constexpr Color kUniformDark{0.27f, 0.30f, 0.20f, 1};
constexpr Color kVest{0.30f, 0.27f, 0.20f, 1};
constexpr Color kSkin{0.86f, 0.66f, 0.52f, 1};
constexpr Color kHelmet{0.22f, 0.27f, 0.18f, 1};
constexpr Color kBoot{0.14f, 0.12f, 0.10f, 1};
constexpr Color kGunMetal{0.12f, 0.12f, 0.13f, 1};
constexpr Color kGunWood{0.42f, 0.26f, 0.14f, 1};
constexpr Color kConcrete{0.72f, 0.70f, 0.65f, 1};
constexpr Color kRoof{0.45f, 0.25f, 0.20f, 1};
constexpr Color kWindow{0.18f, 0.22f, 0.28f, 1};
constexpr Color kWood{0.62f, 0.45f, 0.25f, 1};
constexpr Color kWoodDark{0.42f, 0.29f, 0.15f, 1};
constexpr Color kDrumRed{0.72f, 0.16f, 0.10f, 1};
constexpr Color kDrumBand{0.85f, 0.75f, 0.25f, 1};
constexpr Color kArmyGreen{0.33f, 0.38f, 0.24f, 1};
constexpr Color kTread{0.20f, 0.20f, 0.20f, 1};
constexpr Color kBark{0.36f, 0.25f, 0.16f, 1};
constexpr Color kLeaves{0.22f, 0.42f, 0.18f, 1};
constexpr Color kLeavesDark{0.16f, 0.33f, 0.14f, 1};
constexpr Color kSand{0.70f, 0.62f, 0.45f, 1};

ModelPart part(Bone bone, Vector3 pivot, MeshBuilder& b) { return {bone, pivot, b.take()}; }

Model single(std::string name, MeshBuilder& b, Pattern pattern = Pattern::none) {
  Model m{std::move(name), {}, pattern, {}, false};
  m.parts.push_back(part(Bone::root, {}, b));
  return m;
}

// ---- the soldier ------------------------------------------------------------

// The rifle along +z, its grip at the origin.
void rifle(MeshBuilder& b, Vector3 at, float length = 0.9f) {
  b.box(at + Vector3{0, 0.02f, length * 0.25f}, {0.05f, 0.07f, length * 0.75f}, kGunMetal);       // receiver and barrel
  b.box(at + Vector3{0, 0.0f, -length * 0.18f}, {0.055f, 0.1f, length * 0.28f}, kGunWood);        // stock
  b.box(at + Vector3{0, -0.07f, length * 0.05f}, {0.04f, 0.1f, 0.05f}, kGunMetal);                // grip
  b.box(at + Vector3{0, -0.08f, length * 0.2f}, {0.045f, 0.14f, 0.06f}, kGunMetal);               // magazine
  b.box(at + Vector3{0, 0.08f, length * 0.18f}, {0.04f, 0.04f, 0.16f}, kGunMetal);                // scope
}

Model soldier() {
  Model m{"soldier", {}, Pattern::none, {}, true};
  MeshBuilder b;
  for (int side : {-1, 1}) {
    const float x = 0.12f * static_cast<float>(side);
    b.box({x, 0.72f, 0}, {0.17f, 0.46f, 0.2f}, kUniform);       // thigh
    b.box({x, 0.3f, 0}, {0.15f, 0.42f, 0.17f}, kUniformDark);   // shin
    b.box({x, 0.06f, 0.04f}, {0.16f, 0.12f, 0.28f}, kBoot);     // boot
    m.parts.push_back(part(side < 0 ? Bone::leg_left : Bone::leg_right, {x, 0.95f, 0}, b));
  }
  b.box({0, 0.98f, 0}, {0.42f, 0.18f, 0.24f}, kUniformDark);  // hips
  b.box({0, 1.25f, 0}, {0.48f, 0.42f, 0.26f}, kUniform);      // chest
  b.box({0, 1.22f, 0.02f}, {0.5f, 0.3f, 0.28f}, kVest);       // vest
  b.box({0, 1.22f, -0.16f}, {0.3f, 0.3f, 0.1f}, kVest);       // pack
  m.parts.push_back(part(Bone::torso, {0, 0.95f, 0}, b));
  b.box({0, 1.52f, 0}, {0.1f, 0.08f, 0.1f}, kSkin);                 // neck
  b.box({0, 1.65f, 0.01f}, {0.2f, 0.22f, 0.22f}, kSkin);            // head
  b.box({0, 1.66f, 0.12f}, {0.16f, 0.04f, 0.01f}, kBoot);           // eyes
  b.cone({0, 1.72f, 0}, 0.17f, 0.12f, 0.1f, kHelmet, 8);            // helmet
  b.cylinder({0, 1.845f, 0}, 0.12f, 0.05f, kHelmet, 8);
  m.parts.push_back(part(Bone::head, {0, 1.5f, 0}, b));
  for (int side : {-1, 1}) {
    const float x = 0.31f * static_cast<float>(side);
    b.box({x, 1.3f, 0}, {0.13f, 0.3f, 0.14f}, kUniform);     // upper arm
    b.box({x, 1.05f, 0}, {0.12f, 0.26f, 0.13f}, kUniform);   // forearm
    b.box({x, 0.88f, 0}, {0.09f, 0.09f, 0.1f}, kSkin);       // hand
    m.parts.push_back(part(side < 0 ? Bone::arm_left : Bone::arm_right, {x, 1.43f, 0}, b));
  }
  rifle(b, {0.12f, 1.3f, 0.2f});
  m.parts.push_back(part(Bone::weapon, {0.12f, 1.3f, 0.2f}, b));
  return m;
}

// ---- buildings and cover ----------------------------------------------------

Model building() {
  // 8 x 5 x 6 m: walls, a door, windows, a flat roof with a parapet.
  MeshBuilder b;
  b.box({0, 2.25f, 0}, {8, 4.5f, 6}, kConcrete);
  b.box({0, 4.6f, 0}, {8.3f, 0.2f, 6.3f}, kRoof);
  for (float x : {-3.0f, 3.0f}) b.box({x, 4.9f, 0}, {0.2f, 0.4f, 6.3f}, kRoof);
  b.box({0, 1.1f, 3.01f}, {1.2f, 2.2f, 0.05f}, kWoodDark);  // door
  for (float x : {-2.6f, 2.6f})
    for (float z : {-3.01f, 3.01f}) b.box({x, 2.8f, z}, {1.2f, 1.0f, 0.05f}, kWindow);
  for (float z : {-1.4f, 1.4f})
    for (float x : {-4.01f, 4.01f}) b.box({x, 2.8f, z}, {0.05f, 1.0f, 1.2f}, kWindow);
  return single("building", b, Pattern::brick);
}

Model wall() {
  MeshBuilder b;
  b.box({0, 0, 0}, {1, 1, 1}, kConcrete);
  b.box({0, 0.52f, 0}, {1.02f, 0.04f, 1.06f}, Color{0.6f, 0.58f, 0.54f, 1});  // coping
  return single("wall", b, Pattern::brick);
}

Model cover() {
  // Sandbags: three rows of rounded bags, staggered.
  MeshBuilder b;
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 4 - (row % 2); ++i) {
      const float x = -0.75f + 0.5f * static_cast<float>(i) + (row % 2 ? 0.25f : 0.0f);
      const Color c = (i + row) % 2 ? kSand : Color{0.64f, 0.56f, 0.40f, 1};
      b.box({x, 0.15f + 0.28f * static_cast<float>(row), 0}, {0.48f, 0.26f, 0.5f}, c);
    }
  return single("cover", b);
}

// Two shipping containers stacked, 6 m long along z: ribbed sides, doors
// with locking bars at +z.
Model containers() {
  constexpr Color kColors[2] = {{0.62f, 0.22f, 0.14f, 1}, {0.18f, 0.34f, 0.55f, 1}};  // rust red, blue
  constexpr float kLength = 6.06f, kWidth = 2.44f, kHeight = 2.59f;
  MeshBuilder b;
  for (int level = 0; level < 2; ++level) {
    const float y = kHeight * (static_cast<float>(level) + 0.5f);
    const Color c = kColors[level];
    const Color rib{c.r * 0.8f, c.g * 0.8f, c.b * 0.8f, 1};
    b.box({0, y, 0}, {kWidth, kHeight - 0.04f, kLength}, c);
    for (int i = 0; i < 12; ++i) {
      const float z = -kLength / 2 + 0.35f + 0.48f * static_cast<float>(i);
      for (float side : {-1.0f, 1.0f}) b.box({side * kWidth / 2, y, z}, {0.06f, kHeight - 0.2f, 0.18f}, rib);
    }
    for (float x : {-0.7f, -0.35f, 0.35f, 0.7f})
      b.box({x, y, kLength / 2 + 0.03f}, {0.05f, kHeight - 0.3f, 0.05f}, kGunMetal);  // locking bars
  }
  return single("containers", b);
}

Model crate() {
  MeshBuilder b;
  b.box({0, 0, 0}, {1, 1, 1}, kWood);
  // Frame boards on every side.
  for (float s : {-0.51f, 0.51f}) {
    b.box({0, 0.45f, s}, {1.02f, 0.1f, 0.02f}, kWoodDark);
    b.box({0, -0.45f, s}, {1.02f, 0.1f, 0.02f}, kWoodDark);
    b.box({s, 0.45f, 0}, {0.02f, 0.1f, 1.02f}, kWoodDark);
    b.box({s, -0.45f, 0}, {0.02f, 0.1f, 1.02f}, kWoodDark);
    b.box({0.45f, 0, s}, {0.1f, 1.0f, 0.02f}, kWoodDark);
    b.box({-0.45f, 0, s}, {0.1f, 1.0f, 0.02f}, kWoodDark);
  }
  return single("crate", b, Pattern::wood);
}

Model drum() {
  MeshBuilder b;
  b.cylinder({0, 0.45f, 0}, 0.3f, 0.9f, kDrumRed, 14);
  for (float y : {0.2f, 0.7f}) b.cylinder({0, y, 0}, 0.31f, 0.05f, kDrumBand, 14);
  b.cylinder({0.12f, 0.91f, 0}, 0.04f, 0.03f, kGunMetal, 6);  // cap
  return single("drum", b);
}

// ---- the tracked vehicle ----------------------------------------------------

Model tank() {
  // Hull, turret and gun, 7 m long along +z; the tracks are their own
  // objects ("track") so the vehicle can scroll them.
  MeshBuilder b;
  b.box({0, 1.0f, 0}, {2.6f, 0.8f, 6.4f}, kArmyGreen);
  b.extrusion({{-1.3f, 0}, {1.3f, 0}, {1.3f, 0.3f}, {0.9f, 0.55f}, {-0.9f, 0.55f}, {-1.3f, 0.3f}}, 1.2f,
              {0, 1.4f, 2.6f}, kArmyGreen);  // sloped glacis
  b.box({0, 1.75f, -0.3f}, {2.0f, 0.7f, 2.8f}, Color{0.30f, 0.35f, 0.22f, 1});  // turret
  b.cylinder({0, 2.15f, -0.6f}, 0.35f, 0.2f, kArmyGreen, 8);                    // hatch
  b.set_transform(Mat4::translation({0, 1.8f, 1.1f}) * Mat4::rotation(Quaternion::euler(90, 0, 0)));
  b.cylinder({0, 1.6f, 0}, 0.12f, 3.2f, kGunMetal, 8);  // the gun, along +z
  b.set_transform(Mat4::identity());
  return single("tank", b);
}

Model track() {
  MeshBuilder b;
  b.box({0, 0.45f, 0}, {0.6f, 0.9f, 6.6f}, kTread);
  b.set_transform(Mat4::rotation(Quaternion::euler(0, 0, 90)));
  for (int i = 0; i < 6; ++i) {
    const float z = -2.6f + 1.04f * static_cast<float>(i);
    b.cylinder({0.4f, 0.34f, z}, 0.36f, 0.64f, Color{0.28f, 0.30f, 0.22f, 1}, 10);  // road wheels
  }
  b.set_transform(Mat4::identity());
  return single("track", b, Pattern::track);
}

// ---- nature ----------------------------------------------------------------

Model tree() {
  MeshBuilder b;
  b.cone({0, 0, 0}, 0.25f, 0.16f, 3.0f, kBark, 7);
  b.cone({0, 1.6f, 0}, 1.8f, 0, 2.4f, kLeavesDark, 8);
  b.cone({0, 2.8f, 0}, 1.4f, 0, 2.2f, kLeaves, 8);
  b.cone({0, 3.9f, 0}, 0.95f, 0, 1.9f, kLeaves, 8);
  return single("tree", b);
}

// ---- set dressing -----------------------------------------------------------
// The models carry no collider: a level gives the big pieces a player could
// stand behind (wagons, tents, towers...) their own box colliders, and thin
// or flat ones stay seen only. Long pieces (rails, fences, quays, battlements) are one model
// each so a level needs few draw calls.

constexpr Color kSteel{0.45f, 0.46f, 0.48f, 1};
constexpr Color kRust{0.50f, 0.24f, 0.14f, 1};
constexpr Color kStone{0.56f, 0.55f, 0.52f, 1};
constexpr Color kStoneDark{0.44f, 0.43f, 0.41f, 1};
constexpr Color kSnow{0.93f, 0.94f, 0.97f, 1};
constexpr Color kWater{0.16f, 0.30f, 0.42f, 1};
constexpr Color kCanvas{0.36f, 0.40f, 0.27f, 1};
constexpr Color kHay{0.80f, 0.68f, 0.34f, 1};
constexpr Color kCraneYellow{0.86f, 0.66f, 0.14f, 1};
constexpr Color kLampGlow{1.0f, 0.88f, 0.55f, 1};
constexpr Color kFlame{1.0f, 0.52f, 0.12f, 1};
constexpr Color kPalmLeaves{0.30f, 0.48f, 0.18f, 1};

// Track 12 m long along z: sleepers every 0.6 m under two rails.
Model rails() {
  MeshBuilder b;
  for (int i = 0; i < 20; ++i) b.box({0, 0.06f, -5.7f + 0.6f * static_cast<float>(i)}, {2.4f, 0.12f, 0.24f}, kWoodDark);
  for (float x : {-0.72f, 0.72f}) {
    b.box({x, 0.15f, 0}, {0.14f, 0.04f, 12}, kSteel);  // foot
    b.box({x, 0.2f, 0}, {0.06f, 0.1f, 12}, kSteel);    // web and head
  }
  return single("rails", b);
}

// A closed goods wagon, 12 m long along z, standing on the rails' height.
Model wagon() {
  MeshBuilder b;
  b.box({0, 0.95f, 0}, {2.6f, 0.3f, 12}, kGunMetal);                       // underframe
  b.box({0, 2.45f, 0}, {2.9f, 2.7f, 11.6f}, kRust);                         // body
  b.box({0, 3.85f, 0}, {3.0f, 0.12f, 11.8f}, kStoneDark);                   // roof
  for (float z : {-3.0f, 3.0f}) b.box({0, 2.35f, z}, {2.94f, 2.2f, 2.4f}, kWoodDark);  // doors
  for (int i = 0; i < 9; ++i)  // ribs
    b.box({0, 2.45f, -5.2f + 1.3f * static_cast<float>(i)}, {2.96f, 2.6f, 0.08f}, Color{0.42f, 0.20f, 0.12f, 1});
  for (float z : {-6.1f, 6.1f}) b.box({0, 1.0f, z}, {1.6f, 0.25f, 0.2f}, kGunMetal);  // buffer beams
  b.set_transform(Mat4::rotation(Quaternion::euler(0, 0, 90)));
  for (float z : {-4.4f, -3.0f, 3.0f, 4.4f})
    for (float x : {-0.72f, 0.72f}) b.cylinder({0.45f, -x, z}, 0.45f, 0.12f, kGunMetal, 10);  // wheels
  b.set_transform(Mat4::identity());
  return single("wagon", b);
}

// A railway signal: a mast with a lamp head (red over green) and a ladder.
Model signal() {
  MeshBuilder b;
  b.box({0, 0.15f, 0}, {0.6f, 0.3f, 0.6f}, kConcrete);
  b.box({0, 2.8f, 0}, {0.16f, 5.2f, 0.16f}, kSteel);
  b.box({0, 5.0f, 0.12f}, {0.5f, 1.1f, 0.2f}, kGunMetal);
  for (const auto& [y, lamp] : {std::pair{5.3f, kDrumRed}, std::pair{4.8f, Color{0.2f, 0.8f, 0.3f, 1}}}) {
    b.set_transform(Mat4::translation({0, y, 0.23f}) * Mat4::rotation(Quaternion::euler(90, 0, 0)));
    b.cylinder({}, 0.13f, 0.04f, lamp, 8);  // the lamp's face towards +z
  }
  b.set_transform(Mat4::identity());
  for (int i = 0; i < 8; ++i) b.box({0, 0.8f + 0.5f * static_cast<float>(i), -0.22f}, {0.36f, 0.04f, 0.04f}, kSteel);
  return single("signal", b);
}

// 12 m of quay along x: a concrete edge at z = 0 with fenders and two
// bollards, and 8 m of water beyond it (+z).
Model quay() {
  MeshBuilder b;
  b.box({0, 0.06f, 4.2f}, {12, 0.04f, 8}, kWater);
  b.box({0, 0.15f, -0.2f}, {12, 0.3f, 0.6f}, kConcrete);
  for (float x : {-4.5f, -1.5f, 1.5f, 4.5f}) b.box({x, 0.0f, 0.15f}, {0.5f, 0.4f, 0.2f}, kTread);  // fenders
  for (float x : {-3.0f, 3.0f}) {
    b.cylinder({x, 0.55f, -0.25f}, 0.16f, 0.5f, kGunMetal, 8);
    b.cylinder({x, 0.82f, -0.25f}, 0.22f, 0.06f, kGunMetal, 8);
  }
  return single("quay", b);
}

// A harbour crane: a gantry on four legs, a cab and a jib reaching out
// over +z.
Model crane() {
  MeshBuilder b;
  for (float x : {-3.0f, 3.0f})
    for (float z : {-3.0f, 3.0f}) b.box({x, 6, z}, {0.5f, 12, 0.5f}, kCraneYellow);
  for (float z : {-3.0f, 3.0f}) b.box({0, 11.5f, z}, {6.5f, 0.6f, 0.6f}, kCraneYellow);
  for (float x : {-3.0f, 3.0f}) b.box({x, 4, 0}, {0.3f, 0.3f, 6}, kCraneYellow);
  b.box({0, 12.8f, -0.5f}, {3, 2, 5}, kCraneYellow);                // machinery house
  b.box({0, 12.4f, 2.6f}, {1.6f, 1.4f, 1.4f}, kWindow);            // cab
  b.box({0, 13.5f, 8}, {1.0f, 0.8f, 20}, kCraneYellow);             // jib
  b.box({0, 16.0f, -1.5f}, {0.4f, 4.5f, 0.4f}, kCraneYellow);       // A-frame
  b.box({0, 9.3f, 16.5f}, {0.06f, 8, 0.06f}, kGunMetal);            // cable
  b.box({0, 5.2f, 16.5f}, {0.6f, 0.3f, 0.4f}, kGunMetal);           // hook block
  return single("crane", b);
}

// A ridge tent, its ridge along z.
Model tent() {
  MeshBuilder b;
  b.extrusion({{-1.3f, 0}, {1.3f, 0}, {0, 1.6f}}, 3.0f, {0, 0, 0}, kCanvas);
  b.box({0, 0.6f, 1.51f}, {0.8f, 1.1f, 0.02f}, Color{0.2f, 0.22f, 0.15f, 1});  // the opening
  for (float z : {-1.55f, 1.55f}) b.box({0, 0.85f, z}, {0.06f, 1.7f, 0.06f}, kWoodDark);  // poles
  return single("tent", b);
}

// A ring of stones around crossed logs and the flames.
Model campfire() {
  MeshBuilder b;
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * engine::mathf::kPi / 4;
    b.box({0.6f * std::cos(a), 0.1f, 0.6f * std::sin(a)}, {0.26f, 0.2f, 0.22f}, kStone);
  }
  b.box({0, 0.1f, 0}, {0.9f, 0.14f, 0.14f}, kBark);
  b.box({0, 0.2f, 0}, {0.14f, 0.14f, 0.9f}, kBark);
  b.cone({0, 0.2f, 0}, 0.32f, 0, 0.8f, kFlame, 6);
  b.cone({0.05f, 0.2f, 0.05f}, 0.18f, 0, 1.1f, kDrumBand, 5);
  return single("campfire", b);
}

// A street lamp, its lamp glowing (it lights nothing; a Light beside it does).
Model lamp_post() {
  MeshBuilder b;
  b.cylinder({0, 0.2f, 0}, 0.2f, 0.4f, kGunMetal, 8);
  b.cylinder({0, 2.8f, 0}, 0.07f, 5.2f, kGunMetal, 8);
  b.box({0, 5.3f, 0.5f}, {0.08f, 0.08f, 1.1f}, kGunMetal);
  b.box({0, 5.2f, 1.0f}, {0.5f, 0.16f, 0.4f}, kGunMetal);
  b.box({0, 5.08f, 1.0f}, {0.4f, 0.08f, 0.3f}, kLampGlow);
  return single("lamp_post", b);
}

// 6 m of wire fence along x: posts every 3 m, rails, a mesh of thin wires
// and barbed wire on top.
Model fence() {
  MeshBuilder b;
  for (float x : {-3.0f, 0.0f, 3.0f}) b.box({x, 1.1f, 0}, {0.08f, 2.2f, 0.08f}, kSteel);
  for (float y : {0.1f, 1.9f}) b.box({0, y, 0}, {6, 0.05f, 0.05f}, kSteel);
  for (int i = 0; i < 30; ++i) b.box({-2.9f + 0.2f * static_cast<float>(i), 1.0f, 0}, {0.015f, 1.8f, 0.015f}, kSteel);
  for (float y : {0.6f, 1.3f}) b.box({0, y, 0}, {6, 0.015f, 0.015f}, kSteel);
  for (float y : {2.05f, 2.2f}) b.box({0, y, 0}, {6, 0.03f, 0.03f}, kGunMetal);
  return single("fence", b);
}

// 6 m of wooden fence along x: posts and two rails.
Model fence_wood() {
  MeshBuilder b;
  for (float x : {-3.0f, -1.0f, 1.0f, 3.0f}) b.box({x, 0.55f, 0}, {0.12f, 1.1f, 0.12f}, kWoodDark);
  for (float y : {0.45f, 0.9f}) b.box({0, y, 0.07f}, {6.1f, 0.12f, 0.04f}, kWood);
  return single("fence_wood", b, Pattern::wood);
}

// A watch tower: four legs braced, a platform with a railing, a roof, 8 m.
Model watch_tower() {
  MeshBuilder b;
  for (float x : {-1.3f, 1.3f})
    for (float z : {-1.3f, 1.3f}) b.box({x, 3, z}, {0.2f, 6, 0.2f}, kWoodDark);
  for (float y : {1.5f, 3.5f}) {
    for (float z : {-1.3f, 1.3f}) b.box({0, y, z}, {2.6f, 0.12f, 0.12f}, kWoodDark);
    for (float x : {-1.3f, 1.3f}) b.box({x, y, 0}, {0.12f, 0.12f, 2.6f}, kWoodDark);
  }
  b.box({0, 6.05f, 0}, {3.2f, 0.15f, 3.2f}, kWood);  // platform
  for (float s : {-1.55f, 1.55f}) {
    b.box({0, 6.6f, s}, {3.2f, 0.9f, 0.06f}, kWood);  // railing boards
    b.box({s, 6.6f, 0}, {0.06f, 0.9f, 3.2f}, kWood);
  }
  for (float x : {-1.5f, 1.5f})
    for (float z : {-1.5f, 1.5f}) b.box({x, 7.2f, z}, {0.1f, 2.2f, 0.1f}, kWoodDark);
  b.cone({0, 8.3f, 0}, 2.6f, 0, 1.0f, kRoof, 4);
  b.box({0, 6.9f, 1.6f}, {0.5f, 0.3f, 0.4f}, kGunMetal);  // searchlight
  return single("watch_tower", b, Pattern::wood);
}

// A boulder of a few rough blocks.
Model rock() {
  MeshBuilder b;
  b.cone({0, 0, 0}, 1.5f, 0.9f, 1.3f, kStone, 6);
  b.set_transform(Mat4::translation({0.5f, 1.2f, 0.2f}) * Mat4::rotation(Quaternion::euler(12, 30, -8)));
  b.cone({0, -0.2f, 0}, 0.95f, 0.45f, 0.9f, kStoneDark, 5);
  b.set_transform(Mat4::translation({-1.0f, 0, -0.6f}) * Mat4::rotation(Quaternion::euler(0, 15, 10)));
  b.cone({0, 0, 0}, 0.7f, 0.3f, 0.7f, kStoneDark, 5);
  b.set_transform(Mat4::identity());
  return single("rock", b);
}

// 12 m of cliff face along x, snow on its top.
Model cliff() {
  MeshBuilder b;
  constexpr float kHeights[] = {7.5f, 9.0f, 8.0f, 10.0f, 8.5f, 7.0f};
  for (int i = 0; i < 6; ++i) {
    const float x = -5.0f + 2.0f * static_cast<float>(i), h = kHeights[i];
    const float lean = (i % 2 ? 0.3f : -0.2f);
    b.box({x, h / 2, lean}, {2.3f, h, 3.0f + lean}, i % 2 ? kStone : kStoneDark);
    b.cone({x, h, lean}, 1.5f, 0.5f, 0.7f, kSnow, 5);
  }
  return single("cliff", b);
}

// The fir with snow on its boughs.
Model tree_snow() {
  MeshBuilder b;
  b.cone({0, 0, 0}, 0.25f, 0.16f, 3.0f, kBark, 7);
  b.cone({0, 1.6f, 0}, 1.8f, 0, 2.4f, kLeavesDark, 8);
  b.cone({0, 2.6f, 0}, 1.5f, 0, 1.4f, kSnow, 8);
  b.cone({0, 2.8f, 0}, 1.4f, 0, 2.2f, kLeaves, 8);
  b.cone({0, 3.8f, 0}, 1.1f, 0, 1.2f, kSnow, 8);
  b.cone({0, 3.9f, 0}, 0.95f, 0, 1.9f, kSnow, 8);
  return single("tree_snow", b);
}

// A date palm: a leaning trunk of rings and a crown of drooping fronds.
Model palm() {
  MeshBuilder b;
  for (int i = 0; i < 7; ++i) {
    const float k = static_cast<float>(i);
    b.cone({0.05f * k * k / 6, 0.8f * k, 0}, 0.24f - 0.012f * k, 0.2f - 0.012f * k, 0.82f,
           i % 2 ? kBark : kWoodDark, 6);
  }
  const Vector3 top{0.42f, 5.6f, 0};
  for (int i = 0; i < 8; ++i) {
    b.set_transform(Mat4::translation(top) * Mat4::rotation(Quaternion::euler(0, 45.0f * static_cast<float>(i), 0)) *
                    Mat4::rotation(Quaternion::euler(25, 0, 0)));
    b.box({0, 0, 1.4f}, {0.7f, 0.05f, 2.8f}, i % 2 ? kPalmLeaves : kLeaves);
    b.set_transform(Mat4::identity());
  }
  b.box(top, {0.5f, 0.4f, 0.5f}, kWoodDark);
  return single("palm", b);
}

// A stone well with a little roof on two posts and its bucket.
Model well() {
  MeshBuilder b;
  b.cylinder({0, 0.45f, 0}, 0.9f, 0.9f, kStone, 10);
  b.cylinder({0, 0.91f, 0}, 0.7f, 0.02f, kWater, 10);
  for (float x : {-0.8f, 0.8f}) b.box({x, 1.3f, 0}, {0.12f, 1.8f, 0.12f}, kWoodDark);
  b.box({0, 1.9f, 0}, {1.7f, 0.08f, 0.08f}, kWoodDark);  // windlass
  b.extrusion({{-1.3f, 2.1f}, {1.3f, 2.1f}, {0, 2.8f}}, 1.6f, {0, 0, 0}, kRoof);
  b.cylinder({0.2f, 1.4f, 0}, 0.15f, 0.25f, kWood, 8);  // bucket
  b.box({0.2f, 1.7f, 0}, {0.01f, 0.4f, 0.01f}, kBark);
  return single("well", b, Pattern::brick);
}

// Hay bales: three square bales, two below and one on top.
Model hay() {
  MeshBuilder b;
  for (float x : {-0.55f, 0.55f}) b.box({x, 0.4f, 0}, {1.0f, 0.8f, 1.6f}, kHay);
  b.box({0, 1.2f, 0.1f}, {1.0f, 0.8f, 1.6f}, Color{0.74f, 0.62f, 0.30f, 1});
  for (float x : {-0.55f, 0.55f})
    for (float z : {-0.4f, 0.4f}) b.box({x, 0.4f, z}, {1.02f, 0.82f, 0.03f}, kWoodDark);  // twine
  return single("hay", b);
}

// A round stone tower, 12 m, with battlements and an arrow slit or two.
Model tower() {
  MeshBuilder b;
  b.cylinder({0, 5.5f, 0}, 2.8f, 11, kStone, 12);
  b.cylinder({0, 11.3f, 0}, 3.2f, 0.6f, kStoneDark, 12);
  for (int i = 0; i < 12; i += 2) {  // six merlons round the top
    const float a = (static_cast<float>(i) + 0.5f) * engine::mathf::kPi / 6;
    b.set_transform(Mat4::translation({3.0f * std::cos(a), 12.1f, 3.0f * std::sin(a)}) *
                    Mat4::rotation(Quaternion::euler(0, -a * 180 / engine::mathf::kPi, 0)));
    b.box({}, {0.4f, 1.0f, 1.2f}, kStone);
    b.set_transform(Mat4::identity());
  }
  for (float y : {4.0f, 8.0f}) b.box({0, y, 2.78f}, {0.3f, 1.2f, 0.1f}, kWindow);  // arrow slits
  b.box({0, 1.3f, 2.79f}, {1.4f, 2.6f, 0.1f}, kWoodDark);                              // door
  return single("tower", b, Pattern::brick);
}

// 24 m of battlements along x, to sit on top of a wall: a walk and merlons.
Model battlement() {
  MeshBuilder b;
  b.box({0, 0.2f, 0}, {24, 0.4f, 1.3f}, kStoneDark);
  for (int i = 0; i < 16; ++i) b.box({-11.25f + 1.5f * static_cast<float>(i), 0.9f, 0}, {0.8f, 1.0f, 1.3f}, kStone);
  return single("battlement", b, Pattern::brick);
}

Model ground() {
  MeshBuilder b;
  // White: the material gives the ground its colour (grass, sand, snow), the
  // pattern its detail.
  b.box({0, -0.05f, 0}, {1, 0.1f, 1}, Color::white());
  return single("ground", b, Pattern::ground);
}

Model rifle_model() {
  MeshBuilder b;
  rifle(b, {0, 0, 0}, 1.0f);
  return single("rifle", b);
}

// ---- the shop's weapons ----------------------------------------------------

// One shop weapon: how long its parts are and what it carries. Lengths in
// metres along +z from the grip.
struct GunLook {
  const char* name;
  float body;           // receiver
  float barrel;         // beyond the receiver
  float barrel_radius;
  float stock;          // behind the grip
  float scope;          // 0: iron sights only
  float magazine;       // its depth below the receiver; 0: none
  bool bipod;
  bool brake;           // a muzzle brake
  Color furniture;      // stock and handguard
};

constexpr Color kTan{0.58f, 0.50f, 0.36f, 1};
constexpr Color kOlive{0.30f, 0.34f, 0.22f, 1};
constexpr Color kSteelGrey{0.30f, 0.31f, 0.33f, 1};

// Ranger, Hawk, Viper, Falcon, Titan and Longshot: the shop's six, cheapest first.
constexpr GunLook kShopGuns[] = {
    {"weapon_ranger", 0.34f, 0.30f, 0.014f, 0.26f, 0.16f, 0.12f, false, false, kGunWood},
    {"weapon_hawk", 0.38f, 0.42f, 0.015f, 0.28f, 0.24f, 0.11f, false, false, kTan},
    {"weapon_viper", 0.30f, 0.22f, 0.013f, 0.20f, 0.08f, 0.22f, false, true, kOlive},
    {"weapon_falcon", 0.42f, 0.60f, 0.016f, 0.32f, 0.32f, 0.0f, false, false, kGunWood},
    {"weapon_titan", 0.52f, 0.64f, 0.024f, 0.30f, 0.30f, 0.16f, true, true, kSteelGrey},
    {"weapon_longshot", 0.48f, 0.80f, 0.018f, 0.34f, 0.40f, 0.10f, true, true, kOlive},
};

// Upright shapes laid along +z, starting at `from`.
void along_z(MeshBuilder& b, Vector3 from) {
  b.set_transform(Mat4::translation(from) * Mat4::rotation(Quaternion::euler(90, 0, 0)));
}

constexpr Color kGunSteel{0.21f, 0.22f, 0.24f, 1};  // lighter than kGunMetal: it reads in the hand
constexpr Color kScopeTube{0.15f, 0.16f, 0.17f, 1};
constexpr Color kLens{0.22f, 0.38f, 0.50f, 1};

void scope(MeshBuilder& b, float length, float z) {
  const float r = 0.016f + length * 0.035f;
  along_z(b, {0, 0.11f, z - length / 2});
  b.cylinder({0, length / 2, 0}, r, length, kScopeTube, 10);
  b.cylinder({0, 0.02f, 0}, r * 1.3f, 0.04f, kGunSteel, 10);           // eyepiece
  b.cylinder({0, -0.001f, 0}, r * 1.05f, 0.004f, kLens, 10);           // its lens
  b.cylinder({0, length - 0.03f, 0}, r * 1.45f, 0.06f, kGunSteel, 10);  // objective bell
  b.set_transform(Mat4::identity());
  for (float dz : {-0.25f, 0.25f}) b.box({0, 0.083f, z + dz * length}, {0.025f, 0.036f, 0.025f}, kGunSteel);  // rings
}

Model shop_gun(const GunLook& g) {
  MeshBuilder b;
  const float front = g.body * 0.75f;  // where the receiver ends and the barrel starts
  b.box({0, 0.03f, front - g.body / 2}, {0.06f, 0.09f, g.body}, kGunSteel);           // receiver
  b.box({0, 0.015f, front + 0.09f}, {0.07f, 0.08f, 0.2f}, g.furniture);               // handguard
  along_z(b, {0, 0.04f, front});
  b.cylinder({0, g.barrel / 2, 0}, g.barrel_radius, g.barrel, kGunSteel, 8);          // barrel
  if (g.brake) b.cylinder({0, g.barrel - 0.03f, 0}, g.barrel_radius * 2.0f, 0.07f, kGunMetal, 8);
  // The stock in side view, thick at the butt.
  b.set_transform(Mat4::rotation(Quaternion::euler(0, 90, 0)));
  const float butt = -g.stock - 0.02f;
  b.extrusion({{0.02f, -0.03f}, {-butt, -0.11f}, {-butt, 0.06f}, {0.02f, 0.05f}}, 0.05f, {}, g.furniture);
  b.set_transform(Mat4::identity());
  b.box({0, -0.07f, 0.02f}, {0.04f, 0.1f, 0.05f}, kGunMetal);                        // grip
  b.box({0, -0.025f, 0.08f}, {0.012f, 0.03f, 0.06f}, kGunMetal);                     // trigger guard
  if (g.magazine > 0) b.box({0, -0.02f - g.magazine / 2, 0.16f}, {0.045f, g.magazine, 0.07f}, kGunMetal);
  else b.box({0.045f, 0.05f, 0.05f}, {0.05f, 0.018f, 0.018f}, kGunMetal);             // bolt handle
  if (g.scope > 0) scope(b, g.scope, front - g.body * 0.45f);
  else b.box({0, 0.09f, front + g.barrel - 0.03f}, {0.01f, 0.03f, 0.01f}, kGunMetal);  // front sight
  if (g.bipod)
    for (float side : {-1.0f, 1.0f}) {
      const Quaternion splay = Quaternion::euler(0, 0, 20 * side);
      b.set_transform(Mat4::translation({0, 0, front + 0.16f}) * Mat4::rotation(splay));
      b.box({0, -0.11f, 0}, {0.014f, 0.22f, 0.014f}, kGunMetal);
      b.set_transform(Mat4::identity());
    }
  return single(g.name, b);
}

// The box around every vertex in the rest pose: what gets fitted onto the
// renderer's box.
engine::Bounds rest_bounds(const Model& m) {
  Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (const ModelPart& part : m.parts)
    for (const MeshVertex& v : part.mesh.vertices) {
      lo = engine::min(lo, v.position);
      hi = engine::max(hi, v.position);
    }
  return engine::Bounds::from_min_max(lo, hi);
}

const std::map<std::string, Model, std::less<>>& library() {
  static const std::map<std::string, Model, std::less<>> models = [] {
    std::map<std::string, Model, std::less<>> out;
    std::vector<Model> all{soldier(), building(), wall(), cover(), crate(), containers(), drum(), tank(), track(),
                           tree(), ground(), rifle_model(), rails(), wagon(), signal(), quay(), crane(), tent(),
                           campfire(), lamp_post(), fence(), fence_wood(), watch_tower(), rock(), cliff(),
                           tree_snow(), palm(), well(), hay(), tower(), battlement()};
    for (const GunLook& gun : kShopGuns) all.push_back(shop_gun(gun));
    for (Model& m : all) {
      m.box = rest_bounds(m);
      out.emplace(m.name, std::move(m));
    }
    return out;
  }();
  return models;
}

}  // namespace

const Model* find_model(std::string_view name) {
  const auto& models = library();
  const auto it = models.find(name);
  return it != models.end() ? &it->second : nullptr;
}

std::vector<std::string> model_names() {
  std::vector<std::string> out;
  for (const auto& [name, model] : library()) out.push_back(name);
  return out;
}

}  // namespace front
