// The ray-cast gun: bullet drop from the first cast's distance, the lowered
// second cast, one hit per 4-second reload while "Fire1" is held, and the
// two-frame muzzle flash.
#include <gtest/gtest.h>

#include "enemies/ray_cast_shoot.h"
#include "kit/kit_fixture.h"

using namespace engine;

namespace {

// A camera at the origin looking along +Z with the gun on it, and whatever
// targets a case puts in front.
class GunRange {
 public:
  // The target builder is copied into the scene callback, and load_now runs that callback before
  // the constructor returns. A test therefore finds camera, gun and targets in place and can still
  // change the gun's fields before its first step.
  explicit GunRange(std::function<void(World&)> targets) {
    kit_test::register_all_types();
    world_ = std::make_unique<World>();
    world_->log().set_echo(false);
    world_->scenes().register_scene(0, "GunRange", [targets](World& w, Scene&) {
      GameObject& cam = w.create_object("Camera");
      cam.add_component<Camera>();
      // Starts lit, so a reading of 0 after the first step shows that the gun itself put the light
      // out.
      cam.add_component<Light>().intensity = 1;
      kit_test::make_effect_template(w, "Impact");
      auto& audio = cam.add_component<AudioSource>();
      // Kept quiet at start-up, so that the entries shots() counts in the mixer's journal come
      // from the gun firing.
      audio.play_on_awake = false;
      audio.clip = std::make_shared<AudioClip>("gunshot", 0.3f);
      auto& gun = cam.add_component<enemies::RayCastShoot>();
      gun.fpsCam.reset(cam.get_component<Camera>());
      gun.lightEff.reset(cam.get_component<Light>());
      gun.explosion.reset(w.find_object("Impact"));
      gun.firingAudio.reset(&audio);
      targets(w);
    });
    world_->scenes().load_now(0);
  }

  World& world() { return *world_; }
  enemies::RayCastShoot& gun() { return *world_->find_object("Camera")->get_component<enemies::RayCastShoot>(); }
  float light() { return world_->find_object("Camera")->get_component<Light>()->intensity; }
  int shots() {
    int n = 0;
    for (const SoundStart& s : world_->service<AudioMixer>().journal()) n += s.clip == "gunshot";
    return n;
  }
  std::vector<GameObject*> impacts() {
    std::vector<GameObject*> out;
    // The effect template has the same name as its copies; it is inactive, and the active test
    // keeps it out of the result.
    for (GameObject* o : world_->all_objects())
      if (o->name() == "Impact" && o->active_self()) out.push_back(o);
    return out;
  }

 private:
  std::unique_ptr<World> world_;
};

// A wall whose face is 500 units ahead.
void wall_at_500(World& w) { kit_test::make_box(w, "Wall", {0, 0, 500.5f}, {400, 400, 1}); }

TEST(RayCastShoot, AHitAt500UnitsDropsTheAimByAHundredthOfAUnitPerTwoHundred) {
  GunRange range(wall_at_500);
  range.world().step();
  EXPECT_EQ(range.light(), 0) << "dark before the first frame";
  range.world().input().press("Fire1");
  range.world().step();
  EXPECT_NEAR(range.gun().bullet_offset(), 0.05f, 1e-5f);
  auto impacts = range.impacts();
  ASSERT_EQ(impacts.size(), 1u);
  // Along (0, -0.05, 1): 0.05 lower for every unit forward.
  const Vector3 at = impacts[0]->transform().position();
  EXPECT_NEAR(at.z, 500, 1e-3f);
  // 500 units forward times 0.05 gives a drop of 25. The wall reaches 200 units below the axis, so
  // the lowered cast still lands on it.
  EXPECT_NEAR(at.y, -25, 1e-2f);
  EXPECT_EQ(impacts[0]->transform().rotation(), Quaternion::identity());
  EXPECT_EQ(range.shots(), 1);
}

TEST(RayCastShoot, AHeldTriggerHitsOncePerFourSecondsWithItsSoundAndEffect) {
  GunRange range(wall_at_500);
  range.world().step();
  range.world().input().press("Fire1");
  range.world().step();
  EXPECT_EQ(range.shots(), 1);
  EXPECT_FALSE(range.gun().ready());
  EXPECT_EQ(range.light(), 1) << "lit to the end of the shot's frame";
  range.world().step();
  EXPECT_EQ(range.light(), 0) << "and out at the end of the next, though the trigger is held";
  // This ends about 3.5 s after the shot, past the effect's life but short of the reload. The next
  // two runs end near 4.5 s and 8.5 s, each just past one more reload.
  range.world().run_seconds(3.5);
  EXPECT_EQ(range.shots(), 1);
  EXPECT_TRUE(range.impacts().empty()) << "each effect goes after 3 seconds";
  range.world().run_seconds(1);
  EXPECT_EQ(range.shots(), 2);
  range.world().run_seconds(4);
  EXPECT_EQ(range.shots(), 3);
  range.world().input().release("Fire1");
  // Twice the reload time, so the last reload has surely ended and a released trigger is the
  // reason for the unchanged count.
  range.world().run_seconds(8);
  EXPECT_EQ(range.shots(), 3);
  EXPECT_TRUE(range.gun().ready());
}

TEST(RayCastShoot, AWallBeyondWeaponRangeGetsNoEffectSoundOrReload) {
  struct Case {
    float wall;
    bool hit;
  };
  for (Case c : {Case{150, false}, Case{50, true}}) {
    // The extra half unit puts the near face of the one-unit-thick wall at exactly c.wall.
    GunRange range([&](World& w) { kit_test::make_box(w, "Wall", {0, 0, c.wall + 0.5f}, {400, 400, 1}); });
    range.gun().weaponRange = 100;
    range.world().step();
    range.world().input().press("Fire1");
    // Five frames are far shorter than a reload, so a hit gives one shot at most.
    range.world().run_frames(5);
    EXPECT_EQ(range.shots(), c.hit ? 1 : 0) << "wall at " << c.wall;
    EXPECT_EQ(range.impacts().size(), c.hit ? 1u : 0u) << "wall at " << c.wall;
    EXPECT_EQ(range.gun().ready(), !c.hit) << "wall at " << c.wall;
  }
}

TEST(RayCastShoot, WhenOnlyTheFirstCastHitsThereIsNoEffectSoundOrReload) {
  // A thin bar 500 ahead: the lowered cast passes 25 units under it.
  GunRange range([](World& w) { kit_test::make_box(w, "Bar", {0, 0, 500.5f}, {10, 1, 1}); });
  range.world().step();
  range.world().input().press("Fire1");
  range.world().run_frames(5);
  // The first cast alone sets the offset: it is 0.05 as for the big wall, though the bar reaches
  // only 0.5 below the axis.
  EXPECT_NEAR(range.gun().bullet_offset(), 0.05f, 1e-5f);
  EXPECT_EQ(range.shots(), 0);
  EXPECT_TRUE(range.impacts().empty());
  // The reload starts with a hit of the second cast, so after a miss the gun is ready again in the
  // next frame.
  EXPECT_TRUE(range.gun().ready());
  EXPECT_EQ(range.light(), 0) << "lit and put out again in every frame";
}

}  // namespace
