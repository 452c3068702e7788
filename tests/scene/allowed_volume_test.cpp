// ForceToAcessibleVolume: a body that leaves the allowed volume is pulled
// back towards the volume's surface, and only then.
#include <gtest/gtest.h>

#include "engine/fixture.h"
#include "platform/physics/colliders.h"
#include "scene/force_to_acessible_volume.h"

using namespace engine;
using scene::ForceToAcessibleVolume;

namespace {

constexpr int kVolumeLayer = 8;

// A 10 m trigger cube on the volume layer around the origin, and a small
// weightless crate carrying the component. One physics step per frame.
class AllowedVolume : public ::testing::Test {
 protected:
  void make(Vector3 crate_start, float max_force) {
    world_ = test::make_world([&](World& w, Scene&) {
      GameObject& volume = w.create_object("PlayArea");
      volume.set_layer(kVolumeLayer);
      auto& box = volume.add_component<BoxCollider>();
      box.size = {10, 10, 10};
      box.is_trigger = true;

      GameObject& crate = w.create_object("Crate");
      crate.transform().set_position(crate_start);
      crate.add_component<Rigidbody>().use_gravity = false;
      crate.add_component<SphereCollider>().radius = 0.25f;
      auto& pull = crate.add_component<ForceToAcessibleVolume>();
      pull.maxForce = max_force;
      pull.distanceExponent = 1;
      pull.accesibleVolumeLayer = kVolumeLayer;
    });
    world_->set_frame_dt(0.02f);
    world_->time().fixed_delta_time = 0.02f;
    world_->step();  // start: the component takes its first contact point
  }
  Rigidbody& body() { return *world_->find_component<Rigidbody>(); }
  ForceToAcessibleVolume& pull() { return *world_->find_component<ForceToAcessibleVolume>(); }
  Vector3 position() { return world_->find_object("Crate")->transform().position(); }

  // Drives the crate out through the +x face, stops it just outside and
  // returns its velocity after the next physics step: the pull alone.
  Vector3 leave_and_coast() {
    body().set_velocity({10, 0, 0});
    for (int i = 0; i < 100 && !pull().outside_volume(); ++i) world_->step();
    EXPECT_TRUE(pull().outside_volume()) << "the crate never left the volume";
    body().set_velocity({});
    world_->step();
    return body().velocity();
  }

  std::unique_ptr<World> world_;
};

TEST_F(AllowedVolume, InsideAddsNoForce) {
  make({0, 0, 0}, 100);
  body().set_velocity({1, 0, 0});
  world_->run_frames(20);
  EXPECT_FALSE(pull().outside_volume());
  EXPECT_NEAR(body().velocity().x, 1.0f, 1e-4f);
  EXPECT_NEAR(body().velocity().y, 0.0f, 1e-6f);
}

TEST_F(AllowedVolume, JustOutsideIsPulledBackToWhereItLeftUnlessTheCapIsZero) {
  struct Case {
    float max_force;
    bool pulled;
  };
  for (const Case c : {Case{100, true}, Case{0, false}}) {
    SCOPED_TRACE("maxForce " + std::to_string(c.max_force));
    make({4.0f, 0, 0}, c.max_force);
    const Vector3 v = leave_and_coast();
    // The search ray found the face the crate went through.
    EXPECT_NEAR(pull().last_contact_position().x, 5.0f, 1e-3f);
    if (c.pulled) {
      EXPECT_LT(v.x, 0.0f);
      EXPECT_NEAR(v.y, 0.0f, 1e-6f);
      EXPECT_NEAR(v.z, 0.0f, 1e-6f);
    } else {
      EXPECT_EQ(v, Vector3::zero());
      world_->run_frames(10);
      EXPECT_EQ(body().velocity(), Vector3::zero());
    }
  }
}

TEST_F(AllowedVolume, ReenteredElsewhereThenSwitchedOffIsPulledTowardTheReentryPoint) {
  make({4.0f, 0, 0}, 100);
  leave_and_coast();
  // Back in through another face, then on to a third point inside.
  for (Vector3 at : {Vector3{0, 0, 4}, Vector3{-3, 0, 0}}) {
    world_->find_object("Crate")->transform().set_position(at);
    body().set_velocity({});
    world_->run_frames(2);
    EXPECT_FALSE(pull().outside_volume());
  }
  world_->find_object("PlayArea")->get_component<BoxCollider>()->set_enabled(false);
  world_->run_frames(2);
  ASSERT_TRUE(pull().outside_volume());
  // From (-3, 0, 0) toward (0, 0, 4), not toward the old exit at x = 5.
  const Vector3 v = body().velocity().normalized();
  EXPECT_NEAR(v.x, 0.6f, 1e-3f);
  EXPECT_NEAR(v.z, 0.8f, 1e-3f);
}

TEST_F(AllowedVolume, ABodyThatStartsOutsideIsLeftAloneUntilItHasBeenInside) {
  make({8, 0, 0}, 100);
  world_->run_frames(20);
  EXPECT_FALSE(pull().outside_volume());
  EXPECT_EQ(body().velocity(), Vector3::zero());
  EXPECT_EQ(position(), (Vector3{8, 0, 0}));

  world_->find_object("Crate")->transform().set_position({4, 0, 0});
  world_->run_frames(2);
  EXPECT_LT(leave_and_coast().x, 0.0f);
}

}  // namespace
