// Explosive objects: the delayed blast, damage falling off with distance,
// shelter behind obstructions, the push, and the wreck of a placed drum
// against a pooled one.
#include <gtest/gtest.h>

#include "kit/kit_fixture.h"

using namespace engine;
using kit_test::Range;
using kit_test::RangeOptions;

namespace {

// A drum at (0, 1, 30) with NPCs at 2 and 6 metres, one more at 6 metres
// behind a wall, a loose crate at 4 metres, a hidden wreck effect and a
// disabled mesh collider for the wreck.
RangeOptions blast_yard(int pool_index = 0) {
  // The index is captured by value because the builder runs later, when a Range loads its scene
  // and this function has returned.
  return {.extra = [pool_index](World& w) {
    GameObject& drum = kit_test::make_drum(w, "Drum", {0, 1, 30}, pool_index);
    auto& mesh = drum.add_component<MeshCollider>();
    mesh.vertices = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0, 0, 0.5f}};
    mesh.triangles = {0, 1, 2};
    // Collider and particle both start switched off, so the tests can tell that the blast itself
    // turned them on.
    mesh.set_enabled(false);
    GameObject& particle = w.create_object("Particle", &drum.transform());
    particle.set_active(false);
    auto& explosive = *drum.get_component<kit::ExplosiveObject>();
    explosive.Explosionparticle.reset(&particle);
    explosive.radius = 8;
    // Damage falls in a straight line to nothing at the radius: 200 * (1 - distance / 8).
    explosive.explosionDamage = 200;
    explosive.blastForce = 15;

    kit_test::make_npc(w, "Close", {2, 0, 30}, 1000);
    kit_test::make_npc(w, "Far", {0, 0, 36}, 1000);
    kit_test::make_npc(w, "Sheltered", {-6, 0, 30}, 1000);
    // The wall stands halfway between the drum at x 0 and the sheltered NPC at x -6, and spans z
    // 28 to 32, so it cuts the straight line between them.
    kit_test::make_box(w, "Wall", {-3, 1, 30}, {0.5f, 4, 4});
    GameObject& crate = kit_test::make_box(w, "Crate", {0, 1, 26}, {1, 1, 1});
    // Without gravity the crate hangs where it was put, and the speed measured later comes from
    // the blast and not from a fall.
    crate.add_component<Rigidbody>().use_gravity = false;
  }};
}

TEST(Explosion, HurtsByDistanceSparesTheShelteredAndPushesLooseThings) {
  Range range(blast_yard());
  int exploded = 0;
  range.hooks().on_exploded = [&](kit::ExplosiveObject&) { ++exploded; };
  range.step();
  auto& drum = range.component<kit::ExplosiveObject>("Drum");
  auto hp = [&](const char* npc) { return range.component<kit::CharacterDamage>(npc).hitPoints; };

  // 20 points exceed the drum's 10, so it detonates at once, but the damage waits 0.2 s. The
  // checks fall on both sides of that: 0.1 s is too early, 0.25 s is past it.
  drum.ApplyDamage(20);
  EXPECT_TRUE(drum.detonated);
  range.seconds(0.1);
  EXPECT_FALSE(drum.exploded) << "the blast waits its damage delay";
  EXPECT_FLOAT_EQ(hp("Close"), 1000);
  range.seconds(0.15);
  ASSERT_TRUE(drum.exploded);

  // The NPC's box is centred 1 m up, level with the drum, so the centres are exactly 2 m apart:
  // 200 * (1 - 2/8) = 150 off 1000.
  EXPECT_FLOAT_EQ(hp("Close"), 850) << "2 m of 8: three quarters of 200";
  EXPECT_FLOAT_EQ(hp("Far"), 950) << "6 m of 8: a quarter";
  EXPECT_FLOAT_EQ(hp("Sheltered"), 1000) << "behind the wall";
  EXPECT_FLOAT_EQ(range.body().hitPoints, 100) << "the player is 30 m away";
  // The crate's velocity is read after one more step. It lies at z 26 and the drum at z 30, so
  // away from the drum is -Z.
  range.step();
  EXPECT_LT(range.component<Rigidbody>("Crate").velocity().z, -1) << "pushed away from the drum";

  EXPECT_EQ(exploded, 1);
  EXPECT_TRUE(range.component<MeshCollider>("Drum").enabled());
  EXPECT_TRUE(range.object("Drum/Particle").active_self());

  // The second hit is followed by a full second, five times the damage delay, so a second blast
  // would have had time to happen.
  drum.ApplyDamage(100);
  range.seconds(1);
  EXPECT_EQ(exploded, 1) << "an explosive blows up once";
  EXPECT_FLOAT_EQ(hp("Close"), 850);
}

// Index 0 marks a placed drum; 1 and 4 stand for pooled ones. The damage is the same for both,
// while the hook, the visible drum and the particle depend on the index.
TEST(Explosion, OnlyAPlacedExplosiveLeavesItsWreckAndRunsTheHook) {
  struct Case {
    int pool_index;
    int hooks;
  };
  for (const Case c : {Case{0, 1}, Case{1, 0}, Case{4, 0}}) {
    Range range(blast_yard(c.pool_index));
    int exploded = 0;
    range.hooks().on_exploded = [&](kit::ExplosiveObject&) { ++exploded; };
    range.step();
    range.component<kit::ExplosiveObject>("Drum").ApplyDamage(50);
    range.seconds(0.5);
    EXPECT_EQ(exploded, c.hooks) << "pool index " << c.pool_index;
    EXPECT_FLOAT_EQ(range.component<kit::CharacterDamage>("Close").hitPoints, 850) << "pooled ones hurt alike";
    const bool placed = c.pool_index == 0;
    EXPECT_EQ(range.object("Drum").active_self(), placed) << "a pooled one goes back to its pool";
    EXPECT_EQ(range.object("Drum/Particle").active_self(), placed);
  }
}

TEST(Explosion, ABlastThatFindsNoColliderSetsNothing) {
  Range range({.extra = [](World& w) {
    GameObject& bomb = w.create_object("Bomb");
    // At 100 m up with a radius of 5 the ground is far out of reach, and the bomb has no collider
    // of its own to find. It still counts as exploded, but the hook does not run.
    bomb.transform().set_position({0, 100, 0});
    bomb.add_component<kit::ExplosiveObject>().radius = 5;
  }});
  int exploded = 0;
  range.hooks().on_exploded = [&](kit::ExplosiveObject&) { ++exploded; };
  range.step();
  auto& bomb = range.component<kit::ExplosiveObject>("Bomb");
  bomb.ApplyDamage(100);
  range.seconds(0.5);
  EXPECT_TRUE(bomb.exploded);
  EXPECT_EQ(bomb.collidersHit, 0);
  EXPECT_EQ(exploded, 0);
}

}  // namespace
