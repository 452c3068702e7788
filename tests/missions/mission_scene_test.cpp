// The mission scene as a player meets it: every mission loads and is cleared
// by killing its soldiers; the controller's poll, payout, unlock, jingles,
// rate panel, pause and restart; the level manager's targets and timings;
// the kit hooks' kills, drum, health bar, starting weapon and icon.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "enemies/enemy_ai.h"
#include "mission_fixture.h"
#include "platform/engine/ui.h"
#include "platform/kit/character_damage.h"
#include "platform/kit/controls.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/player_body.h"
#include "platform/kit/player_walker.h"
#include "platform/kit/weapon_behavior.h"
#include "platform/navigation/nav_agent.h"
#include "platform/kit/weapon_inventory.h"
#include "progression/links.h"

namespace test {
namespace {

constexpr double kHandled = 2.5;  // seconds: the next poll, then the handling a second later

// One row per mission. The target has to stay below the number of soldiers placed in the level,
// which the test checks against the loaded scene.
struct MissionCase {
  int mission;
  int target;  // kills needed
  // Serves as the test's name suffix and is read by no check. Test names allow letters, digits and
  // underscores, so it is written without spaces.
  const char* level;
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which MissionScene
// already brings in.
class EveryMission : public MissionScene, public ::testing::WithParamInterface<MissionCase> {};

// Goes from the untouched layout to the walking soldiers and then to the clear. The order matters:
// the position checks need the player and soldiers near where the level put them, and the kills
// end the patrols.
TEST_P(EveryMission, LoadsAloneAndIsClearedByKillingItsSoldiers) {
  const MissionCase c = GetParam();
  start(c.mission);
  EXPECT_EQ(lm().levelnum, c.mission);
  for (int m = 1; m <= 8; ++m) EXPECT_EQ(shown("Levels/Mission" + std::to_string(m)), m == c.mission) << m;
  // The player stands at the level's start point (settled onto the ground) and faces its way.
  const engine::Transform& spot =
      world->find_object("Levels/Mission" + std::to_string(c.mission) + "/PlayerPosition")->transform();
  const engine::Transform& player = world->find_object("Player")->transform();
  // Height is left out because settling onto the ground may change y.
  EXPECT_NEAR(player.position().x, spot.position().x, 1e-4f);
  EXPECT_NEAR(player.position().z, spot.position().z, 1e-4f);
  // Forward vectors have unit length, so a distance near 0 between them means the same direction.
  EXPECT_NEAR(engine::Vector3::distance(player.forward(), spot.forward()), 0, 1e-4f);
  EXPECT_TRUE(world->service<engine::NavigationWorld>().has_mesh()) << log_text();
  // Every soldier stands on the level's navigation mesh, ready for its
  // behaviour, and so does every waypoint, post and patrol point.
  for (engine::NavMeshAgent* agent : world->find_components<engine::NavMeshAgent>())
    EXPECT_TRUE(agent->is_on_nav_mesh()) << agent->game_object().path();
  const navigation::NavMesh& mesh = *world->service<engine::NavigationWorld>().mesh();
  const std::string level = "Levels/Mission" + std::to_string(c.mission);
  std::vector<engine::Transform*> points;
  // Collects the transforms without children. A route object that merely groups its waypoints is
  // passed over, while a post with nothing below it counts as a point itself. It is a
  // std::function because the lambda calls itself.
  std::function<void(engine::Transform&)> leaves = [&](engine::Transform& t) {
    if (t.child_count() == 0) points.push_back(&t);
    for (engine::Transform* child : t.children()) leaves(*child);
  };
  // Starts at the children of each group, so the group object is not taken for a point even when
  // it is empty.
  for (const char* group : {"/Waypoints", "/Posts", "/PatrolPoints"})
    for (engine::Transform* child : world->find_object(level + group)->transform().children()) leaves(*child);
  EXPECT_GT(points.size(), 4u);
  for (engine::Transform* t : points) {
    const engine::Vector3 p = t->position();
    bool over = false;
    navigation::Vec3 found;
    // The search box reaches 0.5 sideways and 1 up and down. Finding a polygon in it is not
    // enough: `over` must be true as well, so a point just beside the mesh fails. The call fills
    // `over` before && reads it.
    EXPECT_TRUE(mesh.nearest_point({p.x, p.y, p.z}, {0.5f, 1.0f, 0.5f}, &found, &over) && over)
        << t->game_object().path();
  }

  // Every soldier carries its behaviour, wired to its own parts and to the
  // player, and either patrols a route of the level or stands watch.
  const std::vector<enemies::EnemyAI*> ais = world->find_components<enemies::EnemyAI>();
  // Each soldier has one CharacterDamage, so equal counts mean that none lacks its behaviour.
  EXPECT_EQ(ais.size(), world->find_components<kit::CharacterDamage>().size());
  std::vector<std::pair<enemies::EnemyAI*, engine::Vector3>> patrols;
  for (enemies::EnemyAI* ai : ais) {
    const std::string at = ai->game_object().path();
    EXPECT_EQ(ai->myTransform.get(), &ai->transform()) << at;
    EXPECT_EQ(ai->NPCAttackComponent.get(), ai->get_component<kit::NpcWeapon>()) << at;
    EXPECT_EQ(ai->vocalFx.get(), ai->get_component<engine::AudioSource>()) << at;
    // Has to stop the test on failure, since the next line reads element 0.
    ASSERT_EQ(ai->colliders.size(), 1u) << at;
    EXPECT_EQ(&ai->colliders[0]->game_object(), &ai->game_object()) << at;
    EXPECT_EQ(ai->FPSWalker.get(), world->find_component<kit::PlayerWalker>()) << at;
    // Comparing two bools with NE is an exclusive or: a soldier with both a route and a watch
    // fails, and so does one with neither.
    EXPECT_NE(ai->waypointGroup.get() != nullptr, ai->standWatch) << at;
    if (ai->waypointGroup) {
      EXPECT_EQ(ai->waypointGroup->transform().parent()->game_object().path(), level + "/Waypoints") << at;
      // Keeps the starting position, against which the walk is measured below.
      patrols.emplace_back(ai, ai->transform().position());
    }
  }
  EXPECT_GE(patrols.size(), 2u);
  std::vector<float> farthest(patrols.size(), 0.0f);
  // Watches for 8 seconds in steps of 0.5 and keeps the greatest distance seen. The distance at
  // the end alone would not do, as a soldier on a closed route may be back near its start by then.
  for (int i = 0; i < 16; ++i) {
    wait(0.5);
    for (size_t k = 0; k < patrols.size(); ++k)
      farthest[k] = std::max(farthest[k], engine::Vector3::distance(patrols[k].first->transform().position(),
                                                                    patrols[k].second));
  }
  for (size_t k = 0; k < patrols.size(); ++k)
    EXPECT_GT(farthest[k], 2.0f) << patrols[k].first->game_object().path();  // walked along its route

  // Enough soldiers for the target with some to spare, and the display says how many.
  const int soldiers = static_cast<int>(world->find_components<kit::CharacterDamage>().size());
  EXPECT_GT(soldiers, c.target);
  // The table starts at 0 and missions at 1, so mission 8 reads element 7.
  EXPECT_EQ(lm().totalenemies[static_cast<size_t>(c.mission - 1)], soldiers);
  EXPECT_EQ(run("get Text@Canvas/Game_Play/TotalEnemiesText.text"),
            "Text@Canvas/Game_Play/TotalEnemiesText.text = \"" + std::to_string(soldiers) + "\"");

  // Kills beyond the target, so the kill count and the pay below are compared with the number of
  // soldiers and not with c.target.
  clear_mission(c.mission);
  wait(kHandled);
  EXPECT_TRUE(shown("Canvas/Level_ClearedDialodge"));
  EXPECT_FALSE(shown("Canvas/Game_Play"));
  EXPECT_EQ(gc().Kills, soldiers);
  // The profile starts without cash, so the total is this mission's pay alone: 8 soldiers in
  // mission 2 give 40.
  EXPECT_EQ(pref("Cash"), 5 * soldiers);
  EXPECT_EQ(pref("LockLevel"), c.mission);
  EXPECT_EQ(run("get Text@Canvas/Level_ClearedDialodge/KillsText.text"),
            "Text@Canvas/Level_ClearedDialodge/KillsText.text = \"" + std::to_string(soldiers) + "\"");
}

// The targets leave room to spare: mission 1 needs 3 kills of its 5 soldiers, mission 2 needs 6 of
// 8, mission 3 needs 7 of 9.
INSTANTIATE_TEST_SUITE_P(Missions, EveryMission,
                         ::testing::Values(MissionCase{1, 3, "Village"}, MissionCase{2, 6, "Port"},
                                           MissionCase{3, 7, "ForestCamp"}, MissionCase{4, 5, "NightBase"},
                                           MissionCase{5, 10, "MountainPass"}, MissionCase{6, 9, "DesertOutpost"},
                                           MissionCase{7, 10, "RailYard"}, MissionCase{8, 14, "Fortress"}),
                         [](const auto& info) { return std::string(info.param.level); });

// ---- level set-up ------------------------------------------------------------

TEST_F(MissionScene, ALevelLoadOutsideOneToEightLoadsMissionOneAndSaysWhy) {
  // 0 and 9 are the nearest values outside the range. The three rounds share one world and its
  // log, but the message quotes the number, so each is counted apart.
  for (int chosen : {0, 9, -3}) {
    SCOPED_TRACE(chosen);
    start(chosen);
    EXPECT_EQ(lm().levelnum, 1);
    EXPECT_TRUE(shown("Levels/Mission1"));
    EXPECT_EQ(log_count("\"LevelLoad\" is " + std::to_string(chosen) + ", which is no mission from 1 to 8"), 1);
  }
}

TEST_F(MissionScene, AMissingLevelLoadShowsMissionOneWithoutComplaint) {
  // load() is called in place of start(), which would write "LevelLoad".
  load();
  EXPECT_EQ(lm().levelnum, 1);
  EXPECT_EQ(log_count("LevelLoad"), 0);
}

TEST_F(MissionScene, TheInstructionImageComesAfterSixSecondsInMissionOneAndFourInTheOthers) {
  struct Case {
    int mission;
    double shows;
  };
  // Times are game time after Skip. In mission 1 the image is absent at 5.8 s, visible at 6.1 s
  // and 23.7 s, and gone by 24.0 s. In mission 3 the same steps fall at 3.8, 4.1, 21.7 and 22.0 s.
  for (Case c : {Case{1, 6}, Case{3, 4}}) {
    SCOPED_TRACE(c.mission);
    start(c.mission);
    run("call GameController.Skip");
    EXPECT_EQ(run("get Text@Canvas/Game_Play/InstructionText.text"),
              "Text@Canvas/Game_Play/InstructionText.text = \"" + lm().Instruction[size_t(c.mission - 1)] + "\"");
    wait(c.shows - 0.2);
    EXPECT_FALSE(shown("Canvas/Game_Play/InstructionImage"));
    // A pause holds the image back.
    run("scale 0");
    // Longer than the 0.2 s still missing, so a delay that ignored the time scale would show the
    // image here.
    wait(3);
    EXPECT_FALSE(shown("Canvas/Game_Play/InstructionImage"));
    run("scale 1");
    wait(0.3);
    EXPECT_TRUE(shown("Canvas/Game_Play/InstructionImage"));
    wait(17.6);
    EXPECT_TRUE(shown("Canvas/Game_Play/InstructionImage"));
    wait(0.3);
    EXPECT_FALSE(shown("Canvas/Game_Play/InstructionImage"));
  }
}

// The console damages only soldiers in view: a hidden one is refused, and
// `damage all` leaves it out.
TEST_F(MissionScene, AHiddenSoldierIsNotDamaged) {
  start(4);
  // Mission 4 has seven soldiers; with this one hidden, `damage all` reports six.
  world->find_object(soldier(4, 1))->set_active(false);
  EXPECT_EQ(run("damage " + soldier(4, 1) + " 30"), "error: object " + soldier(4, 1) + " is hidden");
  EXPECT_EQ(run("damage all 1000"), "damage 6 hit 6 killed");
}

TEST_F(MissionScene, MissionEightIsNotClearedAtThirteenKillsAndIsAtTheFourteenth) {
  start(8);
  // Soldiers are numbered from 1 and hit one at a time, which stops the count exactly one short of
  // the target of 14.
  for (int i = 1; i <= 13; ++i) run("damage " + soldier(8, i) + " 100000");
  world->run_frames(2);
  EXPECT_EQ(lm().Enemy_count, 13);
  EXPECT_FALSE(cleared_flag());
  // Two hits in the frame of its death count one kill.
  EXPECT_EQ(run("damage " + soldier(8, 14) + " 100000"), "damage 1 hit 1 killed");
  // The body still takes the hit, but the answer reports no second kill, and the counter after the
  // next frame stands at 14, not 15.
  EXPECT_EQ(run("damage " + soldier(8, 14) + " 100000"), "damage 1 hit 0 killed");
  world->run_frames(1);
  EXPECT_EQ(lm().Enemy_count, 14);
  EXPECT_TRUE(cleared_flag());
  // Kills past the target only move the counter and its text.
  run("damage " + soldier(8, 15) + " 100000");
  world->run_frames(1);
  EXPECT_EQ(lm().Enemy_count, 15);
  EXPECT_EQ(gc().Kills, 15);
  // The score is 5 a kill: 15 * 5 = 75.
  EXPECT_EQ(gc().GameScore, 75);
  EXPECT_EQ(run("get Text@Canvas/Game_Play/EnemyText.text"), "Text@Canvas/Game_Play/EnemyText.text = \"15\"");
}

TEST_F(MissionScene, ASoldierOnWatchHearsThePlayerShootBehindItTurnsAndFiresBack) {
  start(1);
  wait(3);  // past the soldiers' start delay
  const std::string at = "Levels/Mission1/Soldiers/Soldier4";
  auto& soldier = *world->find_object(at)->get_component<enemies::EnemyAI>();
  auto& gun = *world->find_object(at)->get_component<kit::NpcWeapon>();
  auto& body = *world->find_component<kit::PlayerBody>();
  // The rest relies on this soldier standing watch: one on patrol could turn and see the player
  // without hearing a shot.
  ASSERT_TRUE(soldier.standWatch);
  EXPECT_EQ(soldier.target.get(), nullptr);
  // 20 m behind its post: unseen while quiet, heard once shooting at the sky.
  run("transform Player position -39.6 0.1 56.2");
  world->find_component<kit::MouseLook>()->rotationY = 60;
  // The quiet control phase. It shows that the player's mere presence at this spot draws no
  // attention, so what follows is owed to the shots.
  wait(4);
  EXPECT_EQ(soldier.target.get(), nullptr);
  EXPECT_EQ(body.hitPoints, 100);
  engine::Input& in = world->input();
  // Fire is pressed on even frames and let go on odd ones, 30 presses in all, so a weapon that
  // fires once per press keeps shooting as well.
  for (int frame = 0; frame < 60; ++frame) {
    if (frame % 2 == 0) in.press(kit::controls::kFire);
    else in.release(kit::controls::kFire);
    world->step();
  }
  in.release(kit::controls::kFire);
  // Time for the soldier to turn, aim and hit. The checks follow that chain: it has a target, it
  // has fired, and the player has lost health.
  wait(4);
  EXPECT_EQ(soldier.target.get(), &world->find_object("Player")->transform()) << log_text();
  EXPECT_GT(gun.shotsFired, 0);
  EXPECT_LT(body.hitPoints, 100);
}

TEST_F(MissionScene, MissionOneNeedsTheDrumBesidesItsKills) {
  start(1);
  run("damage all 100000");
  wait(3);
  // Five kills are well over this mission's target of 3, so the drum alone holds the clear back.
  EXPECT_EQ(lm().Enemy_count, 5);
  EXPECT_FALSE(cleared_flag());
  EXPECT_FALSE(shown("Canvas/Level_ClearedDialodge"));
  run("call ExplosiveObject.ApplyDamage 100");
  wait(0.2);  // the drum's damage delay
  EXPECT_TRUE(lm().isDrum_destroyed);
  // The drum's own flag is already set; the mission's cleared flag follows from it in the next
  // frame.
  world->run_frames(1);
  EXPECT_TRUE(cleared_flag());
  EXPECT_TRUE(shown("Levels/Mission1/Drum/Fire"));
}

TEST_F(MissionScene, APooledExplosiveNeverMarksTheDrum) {
  start(1);
  // A non-zero pool index makes this a pooled explosive.
  run("set ExplosiveObject.objectPoolIndex 1");
  run("call ExplosiveObject.ApplyDamage 100");
  wait(0.5);
  // Shows that the explosion did take place, so the unset drum flag below is not just the result
  // of nothing having happened.
  EXPECT_EQ(run("get ExplosiveObject.exploded"), "ExplosiveObject.exploded = true");
  EXPECT_FALSE(lm().isDrum_destroyed);
}

// ---- clear handling ------------------------------------------------------------

TEST_F(MissionScene, CashIsPaidOnceThoughTheClearHandlingRepeats) {
  // Starting from 40 tells adding from overwriting: 40 + 5 * 8 = 80.
  world->prefs().set_int("Cash", 40);
  start(2);
  clear_mission(2);
  // Five seconds past the first handling, enough for further polls to come round with the mission
  // still cleared.
  wait(kHandled + 5);
  EXPECT_EQ(pref("Cash"), 40 + 5 * 8);
  EXPECT_EQ(log_count("Cash: "), 1);
  EXPECT_EQ(missions::GameController::levelCount, 1);
  EXPECT_EQ(starts_of("mission_cleared"), 1);
  EXPECT_EQ(world->time().time_scale, 1.0f);
}

TEST_F(MissionScene, ATargetMetWhilePausedIsHandledAboutTwoSecondsAfterResume) {
  start(2);
  wait(0.5);
  // The play display is hidden until the opening is skipped, so the console refuses the tap before
  // that.
  EXPECT_EQ(run("click Canvas/Game_Play/PauseButton"), "error: the Button on Canvas/Game_Play/PauseButton is hidden, disabled or not interactable");
  run("call GameController.Skip");
  EXPECT_EQ(run("click Canvas/Game_Play/PauseButton"), "ok");
  EXPECT_EQ(world->time().time_scale, 0.0f);
  EXPECT_TRUE(shown("Canvas/PausePanel"));
  // The console's damage also works at time scale 0, so the target is met while the controller's
  // timed poll stands still.
  clear_mission(2);
  wait(5);
  EXPECT_FALSE(shown("Canvas/Level_ClearedDialodge"));
  EXPECT_EQ(pref("Cash"), 0);
  EXPECT_EQ(run("click Canvas/PausePanel/ResumeButton"), "ok");
  // Shorter than kHandled, yet it still covers the wait for the poll and the second after it.
  wait(2.1);
  EXPECT_TRUE(shown("Canvas/Level_ClearedDialodge"));
  EXPECT_EQ(pref("Cash"), 40);
}

TEST_F(MissionScene, TwoClearsInARowShowTheRatePanelUntilThePlayerRates) {
  // Restarts the mission within the same world. levelCount is class-wide and survives the scene
  // load, so successive clears add up; SetUp resets it for the next test. The lambda returns
  // nothing because ASSERT_EQ needs a void function, and a failure there leaves the lambda, not
  // the test.
  auto clear_again = [&](int m) {
    run("call GameController.restart");
    world->run_frames(8);  // the asynchronous load
    ASSERT_EQ(world->scenes().active_index(), 1);
    world->run_frames(2);
    clear_mission(m);
    wait(kHandled);
  };
  start(3);
  clear_mission(3);
  wait(kHandled);
  EXPECT_TRUE(shown("Canvas/Level_ClearedDialodge"));  // 1st: straight to the cleared dialog
  EXPECT_FALSE(shown("Canvas/Rateus_Panel"));

  clear_again(3);  // 2nd: the rate panel first
  EXPECT_TRUE(shown("Canvas/Rateus_Panel"));
  EXPECT_FALSE(shown("Canvas/Level_ClearedDialodge"));
  EXPECT_EQ(run("click Canvas/Rateus_Panel/NotNowButton"), "ok");
  EXPECT_FALSE(shown("Canvas/Rateus_Panel"));
  EXPECT_TRUE(shown("Canvas/Level_ClearedDialodge"));
  // Declining stores nothing, which is why the panel returns at the fourth clear.
  EXPECT_FALSE(has_pref("isttime"));

  clear_again(3);  // 3rd: odd, the cleared dialog
  EXPECT_TRUE(shown("Canvas/Level_ClearedDialodge"));
  clear_again(3);  // 4th: the rate panel again; this time the player rates
  EXPECT_TRUE(shown("Canvas/Rateus_Panel"));
  EXPECT_EQ(run("click Canvas/Rateus_Panel/RateButton"), "ok");
  EXPECT_TRUE(shown("Canvas/Level_ClearedDialodge"));
  EXPECT_EQ(world->app().last_url(), progression::game_links().storePageLink);
  // From here on the stored 1 keeps the panel away, on even clears too.
  EXPECT_EQ(pref("isttime"), 1);

  clear_again(3);
  clear_again(3);  // 6th: even, but rated: the cleared dialog at once
  EXPECT_FALSE(shown("Canvas/Rateus_Panel"));
  EXPECT_TRUE(shown("Canvas/Level_ClearedDialodge"));
  EXPECT_EQ(missions::GameController::levelCount, 6);
  // Replaying a mission pays again: 6 clears of 9 soldiers at 5 each make 270.
  EXPECT_EQ(pref("Cash"), 6 * 5 * 9);
}

TEST_F(MissionScene, JinglesPlayWhileMusicIsOnOrMissing) {
  struct Case {
    const char* name;
    // An integer switch in which 0 means on and 1 means off. Its key "Music" is separate from the
    // volume stored as "music".
    int music;  // -1: missing
    int jingles;
  };
  for (Case c : {Case{"missing", -1, 1}, Case{"on", 0, 1}, Case{"off", 1, 0}}) {
    SCOPED_TRACE(c.name);
    // Makes a fresh world per case, as starts_of counts from the world's beginning and would
    // otherwise include the jingle of the case before.
    SetUp();
    if (c.music >= 0) world->prefs().set_int("Music", c.music);
    start(4);
    clear_mission(4);
    wait(kHandled + 2);
    EXPECT_EQ(starts_of("mission_cleared"), c.jingles);
    EXPECT_TRUE(shown("Canvas/Level_ClearedDialodge"));
  }
}

// ---- game over -------------------------------------------------------------------

TEST_F(MissionScene, TheGameOverJinglePlaysOnceThoughTheHandlingRunsTwice) {
  start(2);
  // Leaves 0.5 of the 100 hit points. Less than one point already counts as lost, so the game is
  // over without health reaching 0.
  run("call PlayerBody.ApplyDamage 99.5");
  EXPECT_TRUE(gc().isGameOver);
  wait(kHandled);
  EXPECT_TRUE(shown("Canvas/Game_overDialodge"));
  // Runs the handling a second time by hand; the jingle count must stay at 1.
  run("call GameController.GameOver");
  EXPECT_EQ(starts_of("mission_failed"), 1);
  wait(1.5);
  EXPECT_EQ(world->time().time_scale, 0.0f);  // the game stops a second after the handling
  EXPECT_EQ(pref("Cash"), 0);
}

// The death fade ends black; the dialog must lie over it, not under it.
TEST_F(MissionScene, TheGameOverDialogIsDrawnOverTheDeathFade) {
  start(2);
  run("call PlayerBody.Die");
  wait(kHandled + 1.5);
  const std::vector<engine::GameObject*> drawn = engine::ui_draw_list(*world);
  // Gives an object's place in drawing order: a greater number is drawn later and so lies on top.
  // An object that is not drawn gives the length of the list.
  const auto place = [&](const char* path) {
    return std::find(drawn.begin(), drawn.end(), world->find_object(path)) - drawn.begin();
  };
  // Rules out the undrawn case for the fade before its place is used in the comparisons.
  ASSERT_LT(place("Canvas/Fade"), static_cast<std::ptrdiff_t>(drawn.size())) << "the fade is drawn";
  EXPECT_GT(place("Canvas/Game_overDialodge/Title"), place("Canvas/Fade"));
  EXPECT_GT(place("Canvas/Game_overDialodge/RestartButton"), place("Canvas/Fade"));
}

TEST_F(MissionScene, RestartFromTheGameOverDialogWorksAtTimeScaleZero) {
  start(5);
  // One kill beforehand gives the counters something to lose, so the zeros checked after the
  // restart show a real reset.
  run("damage " + soldier(5, 1) + " 100000");
  run("call PlayerBody.Die");
  // Past both the handling and the stop that comes a second after it.
  wait(kHandled + 1.5);
  ASSERT_EQ(world->time().time_scale, 0.0f);
  EXPECT_EQ(run("click Canvas/Game_overDialodge/RestartButton"), "ok");
  // Time must run again at the tap itself, before the new scene is there.
  EXPECT_EQ(world->time().time_scale, 1.0f);
  world->run_frames(8);
  EXPECT_EQ(world->scenes().active_index(), 1);
  world->run_frames(2);
  EXPECT_EQ(pref("LevelLoad"), 5);
  EXPECT_EQ(lm().levelnum, 5);
  EXPECT_EQ(lm().Enemy_count, 0);
  EXPECT_FALSE(gc().isGameOver);
  EXPECT_EQ(gc().Kills, 0);
  EXPECT_FALSE(shown("Canvas/Game_overDialodge"));
}

// Restart tapped in the second between the game-over dialog and the stop it
// brings: the stop belongs to the mission being left and must not freeze the
// restarted one while the load lets the old scene run on.
TEST_F(MissionScene, RestartBeforeTheGameOverStopLeavesTheRestartedMissionRunning) {
  start(5);
  // The old scene keeps running for these 120 frames, which gives its pending stop time to fall
  // due during the load.
  world->scenes().set_async_frames(120);  // a slow load, as on a phone
  run("call PlayerBody.ApplyDamage 1000");
  wait(kHandled);
  ASSERT_TRUE(shown("Canvas/Game_overDialodge"));
  ASSERT_EQ(world->time().time_scale, 1.0f);  // the stop is still to come
  EXPECT_EQ(run("click Canvas/Game_overDialodge/RestartButton"), "ok");
  // Ten frames more than the load takes, so the checks look at the restarted mission.
  world->run_frames(130);
  EXPECT_FALSE(shown("Canvas/Game_overDialodge"));
  EXPECT_EQ(world->time().time_scale, 1.0f);
}

// ---- player health --------------------------------------------------------------

TEST_F(MissionScene, TheHealthBarShowsTenthsAndOneHitPointEndsTheMission) {
  struct Case {
    float hit_points;
    float fill;
    bool lost;
  };
  // The bar moves in tenths: 55 of 100 points is 0.55 and shows as 0.6. At 0.5 points the mission
  // is lost and the bar keeps a sliver of 0.001 instead of going to 0.
  for (Case c : {Case{55, 0.6f, false}, Case{100, 1.0f, false}, Case{0.5f, 0.001f, true}}) {
    SCOPED_TRACE(c.hit_points);
    start(3);
    auto& body = *world->find_component<kit::PlayerBody>();
    // Set directly, without ApplyDamage, so that HealthCheck alone accounts for the bar and the
    // game over.
    body.hitPoints = c.hit_points;
    body.HealthCheck();
    EXPECT_NEAR(world->find_object("Canvas/Game_Play/HealthBar")->get_component<engine::Image>()->fill_amount(), c.fill,
                1e-6f);
    EXPECT_EQ(gc().isGameOver, c.lost);
    wait(kHandled);
    EXPECT_EQ(shown("Canvas/Game_overDialodge"), c.lost);
  }
}

// ---- weapons ------------------------------------------------------------------------

TEST_F(MissionScene, PausingSavesTheCarriedWeaponAndTheNextStartCarriesIt) {
  world->prefs().set_int("Gunlock3", 4);  // weapon 3 bought
  start(6);
  // Looks the inventory up anew at each use. The restart below replaces the scene's objects, and a
  // reference taken before it would dangle.
  auto inventory = [&] { return world->find_component<kit::WeaponInventory>(); };
  EXPECT_EQ(inventory()->currentWeapon, 0);  // "currentWeapon" missing: weapon 0
  run("call WeaponInventory.SelectWeapon 3");
  wait(0.5);
  EXPECT_EQ(run("get Image@Canvas/Game_Play/WeaponIcon.sprite"), "Image@Canvas/Game_Play/WeaponIcon.sprite = \"weapon_icon_3\"");
  run("call GameController.Pause");
  // The selection alone is not what is tested here: the key is read after the pause, which writes
  // it.
  EXPECT_EQ(pref("currentWeapon"), 3);
  run("call GameController.restart");
  world->run_frames(10);
  EXPECT_EQ(inventory()->currentWeapon, 3);
}

TEST_F(MissionScene, AFirstMissionAfterAFirstLaunchCarriesWeaponTwoWhenOwned) {
  world->prefs().set_int("currentWeapon", 2);
  // Both keys are needed: "currentWeapon" names the weapon to carry, and the value 3 marks weapon
  // 2 as owned.
  world->prefs().set_int("Gunlock2", 3);
  start(1);
  EXPECT_EQ(world->find_component<kit::WeaponInventory>()->currentWeapon, 2);
  EXPECT_TRUE(gc().GUNS[2]->owned);
  EXPECT_FALSE(gc().GUNS[1]->owned);
  EXPECT_TRUE(gc().GUNS[0]->owned);  // "Gunlock" missing counts as owned
}

// ---- the mission clock ----------------------------------------------------------------

TEST_F(MissionScene, TheMissionClockRunsWhilePlayingAndStopsOnPauseAndClear) {
  start(7);
  // The extra 0.05 s puts the clock safely inside second 65, which reads 01:05.
  wait(65.05);
  EXPECT_EQ(run("get Text@Canvas/Game_Play/TimerText.text"), "Text@Canvas/Game_Play/TimerText.text = \"01:05\"");
  run("call GameController.Pause");
  wait(30);
  // Thirty seconds of pause have added nothing.
  EXPECT_EQ(run("get GameController.levelTime"), "GameController.levelTime = \"01:05\"");
  run("call GameController.Resume");
  clear_mission(7);
  wait(kHandled);
  // The exact time depends on when the clear was noticed, so the test records it and checks that
  // it stands still for 10 s more.
  const std::string at_clear = run("get GameController.levelTime");
  wait(10);
  EXPECT_EQ(run("get GameController.levelTime"), at_clear);
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// A copy of the data folder with one level file broken.
class BrokenLevel : public MissionScene {
 protected:
  // The base SetUp comes last because it installs the content, which has to find the changed data
  // folder through the environment variable.
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    data = std::filesystem::temp_directory_path() / ("longshot_broken_level_" + std::to_string(::getpid()));
    // Clears what an aborted run with the same id may have left; the copy would fail on files that
    // already exist.
    std::filesystem::remove_all(data);
    std::filesystem::copy(LONGSHOT_SOURCE_DIR "/data", data, std::filesystem::copy_options::recursive);
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the world reads it. Opening it this way empties the copied level first.
    std::ofstream(data / "levels" / "mission3.json") << R"({"objects": [{"prefab": "soldir", "name": "S"}]})";
    const char* old = std::getenv("LONGSHOT_DATA_DIR");
    // Copied into a string at once, since the pointer from getenv may no longer hold after setenv.
    old_data = old ? old : "";
    ::setenv("LONGSHOT_DATA_DIR", data.c_str(), 1);
    MissionScene::SetUp();
  }
  void TearDown() override {
    // Puts the environment back for later tests in this process. An empty old value stands for
    // "was not set".
    if (old_data.empty()) ::unsetenv("LONGSHOT_DATA_DIR");
    else ::setenv("LONGSHOT_DATA_DIR", old_data.c_str(), 1);
    std::filesystem::remove_all(data);
  }
  std::filesystem::path data;
  std::string old_data;
};

TEST_F(BrokenLevel, LeavesItsSlotEmptyAndTheOtherMissionsPlayable) {
  // The broken mission still starts: its slot is shown but has no children, and the missing start
  // point is logged instead of ending the run. Mission 2, loaded next in the same world, is then
  // cleared as usual.
  start(3);
  EXPECT_EQ(log_count("Scene data not loaded: mission3.json: objects[0].prefab: no prefab named \"soldir\""), 1);
  EXPECT_EQ(world->find_object("Levels/Mission3")->transform().child_count(), 0u);
  EXPECT_EQ(log_count("level Levels/Mission3 has no child named \"PlayerPosition\""), 1);
  EXPECT_TRUE(shown("Levels/Mission3"));
  start(2);
  clear_mission(2);
  wait(kHandled);
  EXPECT_TRUE(shown("Canvas/Level_ClearedDialodge"));
}

}  // namespace
}  // namespace test

namespace test {
namespace {

TEST_F(MissionScene, PauseRatePanelAndLeavingTheMissionAskForAFullScreenAd) {
  // These are the controller's method names exactly as `call` looks them up, so "NOtNow" keeps its
  // spelling.
  for (const char* handler : {"Pause", "NOtNow", "restart", "next", "Menu"}) {
    SCOPED_TRACE(handler);
    SetUp();  // a fresh application each time
    start(2);
    wait(6);  // the networks have their ads loaded
    // The flag has to be down beforehand, or the check after the handler would prove nothing.
    ASSERT_EQ(run("get AdManager.isAdShow"), "AdManager.isAdShow = false");
    EXPECT_EQ(run(std::string("call GameController.") + handler), "ok");
    world->run_frames(3);  // the video network reports the start of its ad a frame later
    EXPECT_EQ(run("get AdManager.isAdShow"), "AdManager.isAdShow = true") << log_text();
  }
}

}  // namespace
}  // namespace test
