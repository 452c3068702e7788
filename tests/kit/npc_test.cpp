// NPCs: character damage and a death that happens exactly once, the NPC
// registry and spawner, and the NPC weapon.
#include <gtest/gtest.h>

#include "kit/kit_fixture.h"

using namespace engine;
using kit_test::Range;
using kit_test::RangeOptions;

namespace {

// Three NPCs in a row along +Z, registered, one of them made by a spawner,
// and a hidden dead-body template.
RangeOptions three_npcs() {
  return {.extra = [](World& w) {
    GameObject& corpse = w.create_object("Corpse");
    corpse.set_active(false);
    // Near stands in front of Mid on the line of fire, so shots from the origin meet Near first.
    // Both have 30 hit points, less than one shot of 40.
    for (auto [name, z] : {std::pair{"Near", 10.0f}, std::pair{"Mid", 20.0f}}) {
      GameObject& npc = kit_test::make_npc(w, name, {0, 0, z}, 30);
      npc.get_component<kit::CharacterDamage>()->deadReplacement.reset(&corpse);
      npc.add_component<NavMeshAgent>();
    }
    // The template is inactive and serves the spawner as a pattern; the third NPC appears when a
    // test calls Spawn.
    GameObject& npc_template = kit_test::make_npc(w, "Recruit", {0, 0, 0}, 30);
    npc_template.set_active(false);
    GameObject& spawner = w.create_object("Spawner");
    spawner.transform().set_position({5, 0, 30});
    spawner.add_component<kit::NpcSpawner>().npcTemplate.reset(&npc_template);
  }};
}

struct Kills {
  int count = 0;
};

// The first shot takes Near from 30 to -10 and kills it. The second lands before the frame ends,
// while the object still exists, and must not change hit points, repeat the kill hook or leave
// another body.
TEST(CharacterDamage, TwoShotsLandingInOneFrameKillOnceAndTheNpcIsReplacedByItsBody) {
  Range range(three_npcs());
  Kills kills;
  range.hooks().on_npc_killed = [&](kit::CharacterDamage&) { ++kills.count; };
  auto& registry = range.component<kit::NpcRegistry>("NPCs");
  range.step();
  kit::Npc& near_npc = range.component<kit::Npc>("Near");
  // NPCs placed by the builder are registered by hand here, so the test can see the dead one leave
  // and Mid remain.
  registry.Register(near_npc);
  registry.Register(range.component<kit::Npc>("Mid"));
  kit::CharacterDamage& near = range.component<kit::CharacterDamage>("Near");
  near.dieSound = range.clip("death");
  NavMeshAgent& agent = range.component<NavMeshAgent>("Near");
  const Vector3 where = near.transform().position();  // where the agent stands on the mesh

  // Both weapons in hand, each shot enough to kill, fired in the same frame.
  range.object("Main Camera/Weapons/Pistol").set_active(true);
  range.rifle().damage = 40;
  range.pistol().damage = 40;
  range.rifle().Fire();
  range.pistol().Fire();
  EXPECT_EQ(range.rifle().shotsFired + range.pistol().shotsFired, 2);
  EXPECT_TRUE(near.dead);
  EXPECT_EQ(kills.count, 1);
  EXPECT_FLOAT_EQ(near.hitPoints, -10) << "the second shot found the NPC dead and did nothing";
  EXPECT_FALSE(registry.contains(near_npc));
  EXPECT_EQ(registry.count(), 1);
  EXPECT_TRUE(agent.is_stopped());
  // The hidden template has the same name but is not counted, so 1 means a single body was made.
  EXPECT_EQ(range.copies_of("Corpse"), 1);

  const auto& journal = range.world().service<AudioMixer>().journal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().clip, "death");
  EXPECT_EQ(journal.back().position, where);

  // Removal waits for the end of the frame, which is why the dead NPC could still be read above.
  // After this step the references to its components are no longer valid.
  range.step();
  EXPECT_EQ(range.world().find_object("Near"), nullptr) << "gone at the end of the frame";
}

TEST(CharacterDamage, EveryNpcKilledCountsOnceAndSpawnedOnesLeaveTheirSpawner) {
  Range range(three_npcs());
  Kills kills;
  range.hooks().on_npc_killed = [&](kit::CharacterDamage&) { ++kills.count; };
  range.step();
  auto& spawner = range.component<kit::NpcSpawner>("Spawner");
  auto& registry = range.component<kit::NpcRegistry>("NPCs");
  spawner.Spawn();
  ASSERT_EQ(spawner.spawned.size(), 1u);
  // The pointer is taken now because the kill below empties the spawner's list.
  kit::Npc* recruit = spawner.spawned[0].get();
  ASSERT_NE(recruit, nullptr);
  EXPECT_TRUE(registry.contains(*recruit));
  EXPECT_EQ(recruit->transform().position(), (Vector3{5, 0, 30}));

  for (kit::CharacterDamage* npc : {&range.component<kit::CharacterDamage>("Near"),
                                    &range.component<kit::CharacterDamage>("Mid"),
                                    recruit->get_component<kit::CharacterDamage>()}) {
    npc->ApplyDamage(100);
    // The second hit finds the NPC dead already. No step runs in between, so the objects still
    // exist, and the total must stay at 3 and not reach 6.
    npc->ApplyDamage(100);
  }
  EXPECT_EQ(kills.count, 3);
  EXPECT_TRUE(spawner.spawned.empty());
  // Near and Mid were not registered here, so the recruit was the one entry and its death leaves
  // the registry empty.
  EXPECT_EQ(registry.count(), 0);
}

// The NPC has 100 hit points. 50 + 50 lands exactly on 0 and kills, 60 + 50 goes to -10 and kills,
// and 99 leaves 1, so it lives and no hook, sound or body may appear.
TEST(CharacterDamage, DamageSequencesKillAtZeroHitPointsOrBelowOnce) {
  struct Case {
    std::vector<float> damage;
    bool dies;
  };
  for (const Case& c : {Case{{100}, true}, Case{{50, 50}, true}, Case{{60, 50}, true}, Case{{99}, false}}) {
    Range range({.extra = [](World& w) {
      GameObject& corpse = w.create_object("Corpse");
      corpse.set_active(false);
      kit_test::make_npc(w, "Soldier", {0, 0, 10}, 100).get_component<kit::CharacterDamage>()->deadReplacement.reset(
          &corpse);
    }});
    Kills kills;
    range.hooks().on_npc_killed = [&](kit::CharacterDamage&) { ++kills.count; };
    range.step();
    kit::CharacterDamage& npc = range.component<kit::CharacterDamage>("Soldier");
    npc.dieSound = range.clip("death");
    std::string label;
    for (float d : c.damage) {
      npc.ApplyDamage(d);
      label += std::to_string(int(d)) + " ";
    }
    int die_sounds = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const SoundStart& s : range.world().service<AudioMixer>().journal()) die_sounds += s.clip == "death";
    EXPECT_EQ(npc.dead, c.dies) << label;
    EXPECT_EQ(kills.count, c.dies ? 1 : 0) << label;
    EXPECT_EQ(die_sounds, c.dies ? 1 : 0) << label;
    EXPECT_EQ(range.copies_of("Corpse"), c.dies ? 1 : 0) << label;
  }
}

// The hook runs in the middle of the death, so an exception that got out would leave an NPC dead
// but with no body and not removed. It has to end up in the log while the remaining steps go on.
TEST(CharacterDamage, AKillHookThatFailsIsLoggedAndTheDeathStillCompletes) {
  Range range(three_npcs());
  range.hooks().on_npc_killed = [](kit::CharacterDamage&) { throw std::runtime_error("no level manager"); };
  range.step();
  range.component<kit::CharacterDamage>("Near").ApplyDamage(50);
  EXPECT_EQ(range.copies_of("Corpse"), 1);
  range.step();
  EXPECT_EQ(range.world().find_object("Near"), nullptr);
  EXPECT_TRUE(range.world().log().contains("no level manager"));
}

// A soldier ten metres ahead with an NPC weapon aimed at the player.
RangeOptions armed_npc() {
  return {.extra = [](World& w) {
    GameObject& npc = kit_test::make_npc(w, "Soldier", {0, 0, 10}, 100);
    // The player can be looked up because Range builds it before it runs this function.
    npc.get_component<kit::Npc>()->target.reset(&w.find_object("Player")->transform());
    auto& gun = npc.add_component<kit::NpcWeapon>();
    gun.inaccuracy = 0;
    gun.damage = 10;
    // Half a second between shots, two rounds in the magazine and a one-second reload set the
    // waits used in the firing test.
    gun.fireRate = 0.5f;
    gun.bulletsPerClip = 2;
    gun.bulletsLeft = 2;
    gun.reloadTime = 1;
  }};
}

// Timeline in seconds: at 0 three calls give one shot, at 0.6 the second, at 1.2 the empty
// magazine starts the reload, at 1.7 it is still running, and at 2.3 it is over and the third shot
// goes off. Each hit takes 10, so the player goes from 100 to 70.
TEST(NpcWeapon, AtMostOneShotPerCallNoneWhileReloadingAndShotsHurtThePlayer) {
  Range range(armed_npc());
  range.step();
  auto& gun = range.component<kit::NpcWeapon>("Soldier");
  kit::PlayerBody& body = range.body();

  for (int i = 0; i < 3; ++i) gun.Fire();
  EXPECT_EQ(gun.shotsFired, 1);
  EXPECT_FLOAT_EQ(body.hitPoints, 90);
  // 0.6 s is just over the fire interval of 0.5, so the next call is free to shoot.
  range.seconds(0.6);
  gun.Fire();
  EXPECT_FLOAT_EQ(body.hitPoints, 80);
  range.seconds(0.6);
  gun.Fire();  // the magazine is empty: this starts the reload
  EXPECT_TRUE(gun.reloading);
  range.seconds(0.5);
  gun.Fire();
  EXPECT_EQ(gun.shotsFired, 2);
  range.seconds(0.6);
  gun.Fire();
  EXPECT_EQ(gun.shotsFired, 3);
  EXPECT_FLOAT_EQ(body.hitPoints, 70);
}

TEST(NpcWeapon, NoShotWithoutATargetToAimAt) {
  Range range(armed_npc());
  range.step();
  // The target is cleared after the first step, once the NPC is up and running.
  range.component<kit::Npc>("Soldier").target.reset();
  auto& gun = range.component<kit::NpcWeapon>("Soldier");
  gun.Fire();
  EXPECT_EQ(gun.shotsFired, 0);
  // A refused shot must not use up a round either.
  EXPECT_EQ(gun.bulletsLeft, 2);
}

}  // namespace
