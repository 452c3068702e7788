// The tracked vehicle: track scrolling per frame, the range test, turning to
// the target, shots along world +Z from the gun end, and its flash.
#include <gtest/gtest.h>

#include "enemies/tracks_controler.h"
#include "kit/kit_fixture.h"

using namespace engine;

namespace {

// A vehicle at the origin with its gun end 1 unit up, a target 20 units to
// the east and a wall 50 units to the north (+Z).
class Yard {
 public:
  // The distance goes into the vehicle's Distance field, which the range test uses. The target
  // stays 20 units away whatever is passed: 0 puts it in range, 25 out of range.
  explicit Yard(float distance) {
    kit_test::register_all_types();
    world_ = std::make_unique<World>();
    world_->log().set_echo(false);
    world_->scenes().register_scene(0, "Yard", [distance](World& w, Scene&) {
      // Centred at z = 50.5 and 1 thick, so the face towards the vehicle lies at exactly z = 50,
      // where the hits are expected.
      kit_test::make_box(w, "Wall", {0, 0, 50.5f}, {400, 400, 1});
      GameObject& target = w.create_object("Target");
      target.transform().set_position({20, 0, 0});
      kit_test::make_effect_template(w, "Impact");

      GameObject& tank = w.create_object("Tank");
      auto& tracks = tank.add_component<enemies::TracksControler>();
      for (const char* side : {"TrackLeft", "TrackRight"}) {
        GameObject& track = w.create_object(side, &tank.transform());
        track.add_component<MeshRenderer>().set_shared_material(std::make_shared<Material>("Tracks"));
      }
      GameObject& gun_end = w.create_object("GunEnd", &tank.transform());
      gun_end.transform().set_local_position({0, 1, 0});
      // Dark at the start, so a lit flash can only come from a shot.
      tank.add_component<Light>().intensity = 0;
      auto& audio = tank.add_component<AudioSource>();
      // Otherwise the clip could start with the scene and be counted as a shot.
      audio.play_on_awake = false;
      audio.clip = std::make_shared<AudioClip>("cannon", 0.5f);

      tracks.trackLeft.reset(w.find_object("Tank/TrackLeft")->get_component<MeshRenderer>());
      tracks.trackRight.reset(w.find_object("Tank/TrackRight")->get_component<MeshRenderer>());
      tracks.target.reset(&target.transform());
      tracks.gunEnd.reset(&gun_end.transform());
      tracks.lightEff.reset(tank.get_component<Light>());
      tracks.explosion.reset(w.find_object("Impact"));
      tracks.firingAudio.reset(&audio);
      // Far beyond the wall at 50, so every shot along +Z can reach it.
      tracks.weaponRange = 1000;
      tracks.Distance = distance;
    });
    world_->scenes().load_now(0);
  }

  World& world() { return *world_; }
  GameObject& tank() { return *world_->find_object("Tank"); }
  enemies::TracksControler& tracks() { return *tank().get_component<enemies::TracksControler>(); }
  float light() { return tank().get_component<Light>()->intensity; }
  // Counts shots by their sound: each start of the "cannon" clip in the mixer's journal is one.
  int shots() {
    int n = 0;
    for (const SoundStart& s : world_->service<AudioMixer>().journal()) n += s.clip == "cannon";
    return n;
  }
  // The template bears the same name as its copies, so only active objects count as impacts.
  std::vector<Vector3> impacts() {
    std::vector<Vector3> out;
    for (GameObject* o : world_->all_objects())
      if (o->name() == "Impact" && o->active_self()) out.push_back(o->transform().position());
    return out;
  }

 private:
  std::unique_ptr<World> world_;
};

TEST(TracksControler, TheTracksScrollByAFifthOfAHundredthPerFrameWhateverTheFrameTime) {
  Yard yard(25);
  // At 20 frames a second the ten frames last half a second, yet the offset is simply 10 x -0.005
  // = -0.05.
  yard.world().set_frame_dt(1.0f / 20);
  yard.world().run_frames(10);
  EXPECT_NEAR(yard.tracks().offset_left(), -0.05f, 1e-5f);
  EXPECT_NEAR(yard.tracks().offset_right(), -0.05f, 1e-5f);
  auto material = yard.world().find_object("Tank/TrackLeft")->get_component<MeshRenderer>()->material();
  // The material shows the offset one higher: 1 - 0.05 = 0.95.
  EXPECT_NEAR(material->main_texture_offset.x, 0.95f, 1e-5f);
  EXPECT_EQ(material->main_texture_offset.y, 1);
}

TEST(TracksControler, OutOfRangeItNeitherTurnsNorShoots) {
  Yard yard(25);  // shoot_range 20 does not exceed 25
  yard.world().run_frames(30);
  // Compared exactly, because out of range the rotation must not be touched at all.
  EXPECT_EQ(yard.tank().transform().rotation(), Quaternion::identity());
  EXPECT_EQ(yard.shots(), 0);
  EXPECT_TRUE(yard.impacts().empty());
  EXPECT_EQ(yard.light(), 0);
}

TEST(TracksControler, InRangeItFacesTheTargetAndShootsAlongWorldForwardEveryFrame) {
  Yard yard(0);
  yard.world().run_frames(10);
  const Vector3 facing = yard.tank().transform().forward();
  EXPECT_NEAR(facing.x, 1, 1e-4f) << "turned to the target in the east";
  // Ten frames give ten shots, one in each.
  EXPECT_EQ(yard.shots(), 10) << "the range test overrides the reload";
  EXPECT_EQ(yard.light(), 1);
  // First hit 50 north of the gun end, so the drop is 0.005 per unit: 0.25 lower at the wall.
  EXPECT_NEAR(yard.tracks().bullet_offset(), 0.005f, 1e-6f);
  // The gun end is at height 1, so with the drop of 0.25 each hit lies at 0.75. An empty list
  // would pass this loop, which is why the size is checked after it.
  for (const Vector3& at : yard.impacts()) {
    EXPECT_NEAR(at.x, 0, 1e-3f) << "north, although the vehicle faces east";
    EXPECT_NEAR(at.y, 0.75f, 1e-3f);
    EXPECT_NEAR(at.z, 50, 1e-3f);
  }
  // Also shows that the first impact is still active when the tenth appears.
  EXPECT_EQ(yard.impacts().size(), 10u);
}

TEST(TracksControler, ItsFlashGoesOutOnceItStopsShooting) {
  Yard yard(0);
  yard.world().run_frames(3);
  ASSERT_EQ(yard.light(), 1);
  // Moves the vehicle out of range while its flash is lit. No further shot relights it, so it must
  // be dark two frames later.
  yard.tracks().Distance = 25;
  yard.world().run_frames(2);
  EXPECT_EQ(yard.light(), 0);
}

TEST(TracksControler, WithoutAWeaponRangeNoShotEverHits) {
  Yard yard(0);
  // A shot of no length cannot reach the wall. The cannon sound goes with a hit, so the count
  // stays at zero while the turning, which depends on Distance alone, goes on.
  yard.tracks().weaponRange = 0;
  yard.world().run_frames(10);
  EXPECT_EQ(yard.shots(), 0);
  EXPECT_NEAR(yard.tank().transform().forward().x, 1, 1e-4f) << "it still turns";
}

}  // namespace
