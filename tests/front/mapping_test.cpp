// Canvas to window and back, the fixed-step clock, and the matrices the
// renderer draws with.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/fixture.h"
#include "front/canvas_mapping.h"
#include "front/frame_clock.h"
#include "front/render_math.h"
#include "front/ui.h"

using namespace front;
using engine::Vector2;
using engine::Vector3;

namespace {

// The canvas is 1280 x 720 with y going up from the bottom, while window y goes down from the top.
// The 800 x 800 window has another shape, which shows that width and height scale separately.
TEST(CanvasMapping, CanvasBottomLeftIsTheWindowsLowerEdgeAtAnySize) {
  const struct {
    float width, height;
  } windows[] = {{1280, 720}, {1920, 1080}, {800, 800}, {640, 360}};
  for (const auto& w : windows) {
    SCOPED_TRACE(::testing::Message() << w.width << "x" << w.height);
    const CanvasMapping mapping(w.width, w.height);
    // A 100 x 50 box in the canvas's bottom-left corner.
    const WindowRect r = mapping.to_window({0, 0, 100, 50});
    EXPECT_FLOAT_EQ(r.x, 0);
    EXPECT_FLOAT_EQ(r.y + r.height, w.height);
    // At 800 x 800 the box becomes 62.5 wide and about 55.6 high, with its top at about 744.4, so
    // that its lower edge meets 800.
    EXPECT_FLOAT_EQ(r.width, 100 * w.width / 1280);
    EXPECT_FLOAT_EQ(r.height, 50 * w.height / 720);
    // The window's top-left point is the canvas's top-left corner.
    const Vector2 top_left = mapping.to_canvas(0, 0);
    EXPECT_FLOAT_EQ(top_left.x, 0);
    EXPECT_FLOAT_EQ(top_left.y, 720);
    // What is drawn is what gets clicked.
    const WindowRect button = mapping.to_window({600, 300, 80, 40});
    // The middle of the box is (600 + 40, 300 + 20), so the way back has to give (640, 320).
    const Vector2 back = mapping.to_canvas(button.x + button.width / 2, button.y + button.height / 2);
    EXPECT_NEAR(back.x, 640, 1e-3);
    EXPECT_NEAR(back.y, 320, 1e-3);
  }
}

// Going back to the canvas divides by the scale, which a size of 0 would make 0. Only finite
// results are asked for, not particular ones.
TEST(CanvasMapping, AMinimisedWindowStillMapsToFiniteValues) {
  const CanvasMapping mapping(0, 0);
  const Vector2 p = mapping.to_canvas(10, 10);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  EXPECT_TRUE(std::isfinite(mapping.text_scale()));
}

TEST(TrackPosition, FollowsTheLongerSideAndClamps) {
  const struct {
    engine::UiBox box;
    Vector2 point;
    float expected;
  } cases[] = {
      {{100, 0, 400, 30}, {200, 15}, 0.25f},   // horizontal, left to right
      {{100, 0, 400, 30}, {50, 15}, 0.0f},     // left of the track
      {{100, 0, 400, 30}, {900, 15}, 1.0f},    // right of it
      {{0, 100, 20, 200}, {10, 250}, 0.75f},   // vertical, bottom to top
      {{0, 0, 0, 0}, {10, 10}, 0.0f},          // no track at all
  };
  // The first row gives (200 - 100) / 400 = 0.25 and the vertical one (250 - 100) / 200 = 0.75.
  // The empty box must not divide 0 by 0, since a NaN would fail the comparison.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(track_position(c.box, c.point), c.expected);
}

// The clock makes steps of 10 ms, at most 4 for each call. The first 6 ms are too short for a step
// but are not lost.
TEST(FrameClock, StepsWholeFramesAndCarriesTheRest) {
  FrameClock clock(0.01, 4);
  EXPECT_EQ(clock.advance(0.006), 0);
  EXPECT_EQ(clock.advance(0.006), 1);  // 12 ms: one step, 2 ms carried
  EXPECT_NEAR(clock.pending_seconds(), 0.002, 1e-9);
  // The 2 ms carried over and these 20 make 22: two steps, with 2 ms left again.
  EXPECT_EQ(clock.advance(0.02), 2);
}

TEST(FrameClock, AStallRunsAtMostTheCapAndDropsTheBacklog) {
  FrameClock clock(0.01, 4);
  // Ten seconds hold 1000 steps. Four run and the rest is dropped, or the game would race to catch
  // up for many frames.
  EXPECT_EQ(clock.advance(10.0), 4);
  EXPECT_LT(clock.pending_seconds(), 0.01);
  EXPECT_LE(clock.advance(0.0), 1);
}

TEST(FrameClock, IgnoresTimeThatIsNotTime) {
  FrameClock clock(0.01, 4);
  // None of the three may touch the carried time. A NaN once added would stay there and spoil each
  // later sum.
  EXPECT_EQ(clock.advance(-1.0), 0);
  EXPECT_EQ(clock.advance(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(clock.advance(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(clock.pending_seconds(), 0.0);
  FrameClock broken(0.0, 0);  // falls back to 1/60 s, one step a frame
  // One second holds 60 steps of 1/60 s, and the cap of one cuts that down.
  EXPECT_EQ(broken.advance(1.0), 1);
}

// Where a world point lands in normalised device coordinates.
Vector3 project(const Mat4& view_projection, Vector3 world) { return view_projection.transform_point(world); }

TEST(RenderMath, TheCameraLooksAlongItsForwardWithRightAndUpOnScreen) {
  const float near_plane = 0.3f, far_plane = 100;
  const Mat4 projection = Mat4::perspective(60, 16.0f / 9.0f, near_plane, far_plane);
  const struct {
    const char* name;
    Vector3 position;
    engine::Quaternion rotation;
  } cameras[] = {
      {"at the origin", {0, 0, 0}, engine::Quaternion::identity()},
      {"moved and turned right", {3, 1, -2}, engine::Quaternion::euler(0, 90, 0)},
      {"looking down", {0, 10, 0}, engine::Quaternion::euler(45, 0, 0)},
  };
  for (const auto& c : cameras) {
    SCOPED_TRACE(c.name);
    // The view stands on the right because it acts first: world to camera, then camera to screen.
    const Mat4 vp = projection * Mat4::view(c.position, c.rotation);
    const Vector3 forward = c.rotation * Vector3::forward();
    const Vector3 right = c.rotation * Vector3::right();
    const Vector3 up = c.rotation * Vector3::up();
    // Five units ahead lies between the two planes. This point has to land in the middle of the
    // screen, and a step along the camera's own right or up has to move it to positive x or y, so
    // a mirrored picture fails.
    const Vector3 ahead = c.position + forward * 5;
    const Vector3 centre = project(vp, ahead);
    EXPECT_NEAR(centre.x, 0, 1e-5);
    EXPECT_NEAR(centre.y, 0, 1e-5);
    EXPECT_GT(project(vp, ahead + right).x, 0.05f);
    EXPECT_GT(project(vp, ahead + up).y, 0.05f);
    // Depth runs from -1 at the near plane to 1 at the far one, the range OpenGL uses by default.
    EXPECT_NEAR(project(vp, c.position + forward * near_plane).z, -1, 1e-4);
    EXPECT_NEAR(project(vp, c.position + forward * far_plane).z, 1, 1e-3);
  }
}

// Both levels have a rotation and an uneven scale, so a product taken in the wrong order gives
// other points.
TEST(RenderMath, ObjectToWorldMatchesTheTransformThroughItsParents) {
  auto world = test::make_world();
  engine::GameObject& parent = world->create_object("Parent");
  parent.transform().set_local_position({1, 2, 3});
  parent.transform().set_local_rotation(engine::Quaternion::euler(10, 40, 0));
  parent.transform().set_local_scale({2, 1, 0.5f});
  engine::GameObject& child = world->create_object("Child", &parent.transform());
  child.transform().set_local_position({0.5f, -1, 4});
  child.transform().set_local_rotation(engine::Quaternion::euler(0, -30, 20));
  child.transform().set_local_scale({1, 3, 1});

  const Mat4 model = Mat4::local_to_world(child.transform());
  // The origin tests the position alone, the second point one axis, and the third all of them
  // together.
  for (const Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0.3f, -0.7f, 2}}) {
    const Vector3 expected = child.transform().transform_point(p);
    const Vector3 got = model.transform_point(p);
    EXPECT_NEAR(got.x, expected.x, 1e-4);
    EXPECT_NEAR(got.y, expected.y, 1e-4);
    EXPECT_NEAR(got.z, expected.z, 1e-4);
  }
}

}  // namespace
