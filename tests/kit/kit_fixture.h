/*
 * Builds a complete small world in one constructor call and gives tests short ways to reach into
 * it. Range registers the types, creates the world, and loads a scene whose builder wires player,
 * camera and weapons together before it runs the test's own extra function. Tests then look
 * objects up by path, change their fields, advance time with step, seconds or tap, and read the
 * outcome from components, live copies or the sound journal. The Range owns the world, so
 * references taken from it must not outlive it or the object they point to.
 */
#pragma once
// A small firing range for the shooter kit's tests: flat ground, the player
// (capsule, walker, body) at the origin looking along +Z through the main
// camera, a weapon inventory with a rifle and a pistol, the NPC registry and
// a scope range switch. Tests add targets (NPCs, drums, walls) with the
// helpers below, in the scene builder or later.
#include <functional>
#include <memory>
#include <string>

#include "enemies/enemy_types.h"
#include "enemies/sniper_scope_range.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/rendering.h"
#include "platform/engine/ui.h"
#include "platform/kit/camera_control.h"
#include "platform/kit/character_damage.h"
#include "platform/kit/explosive_object.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/kit_types.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/npc.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/player_body.h"
#include "platform/kit/player_walker.h"
#include "platform/kit/weapon_behavior.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/navigation/nav_agent.h"
#include "platform/physics/physics_world.h"

namespace kit_test {

inline constexpr float kEye = 1.8f;  // the standing walker's eye height

// Range calls this for each world it makes, and a test may make several, so registering has to
// stand being repeated.
inline void register_all_types() {
  engine::register_engine_types();
  engine::register_physics_types();
  engine::register_navigation_types();
  kit::register_kit_types();
  enemies::register_enemy_types();
}

struct RangeOptions {
  // Sets whether the scope range component starts enabled; the object itself is there either way.
  bool scope_range_on = false;
  // Extra objects made inside the scene builder (before any creation call).
  std::function<void(engine::World&)> extra;
};

// The position is the middle of the box, not its foot: a box 1 m high meant to stand on the ground
// goes at y 0.5.
inline engine::GameObject& make_box(engine::World& w, const std::string& name, engine::Vector3 at,
                                    engine::Vector3 size, const std::string& tag = "Untagged") {
  engine::GameObject& o = w.create_object(name);
  o.transform().set_position(at);
  o.set_tag(tag);
  o.add_component<engine::BoxCollider>().size = size;
  return o;
}

// An NPC standing at `at`: a 1 x 2 x 1 box tagged "Flesh", character damage
// and the kit's NPC component.
inline engine::GameObject& make_npc(engine::World& w, const std::string& name, engine::Vector3 at,
                                    float hit_points = 100) {
  engine::GameObject& o = w.create_object(name);
  o.transform().set_position(at);
  o.set_tag("Flesh");
  auto& box = o.add_component<engine::BoxCollider>();
  box.size = {1, 2, 1};
  // Raising the box by half its height puts the NPC's feet at the object's position, so tests can
  // place it at ground level with y 0.
  box.center = {0, 1, 0};
  o.add_component<kit::CharacterDamage>().hitPoints = hit_points;
  o.add_component<kit::Npc>();
  return o;
}

// Pool index 0 makes a placed drum; other values mark it as belonging to a pool. With 10 hit
// points one ordinary hit sets it off, and the blast follows 0.2 s later, so a test must run past
// that before it looks for damage.
inline engine::GameObject& make_drum(engine::World& w, const std::string& name, engine::Vector3 at,
                                     int pool_index = 0) {
  engine::GameObject& o = make_box(w, name, at, {1, 1.2f, 1});
  auto& drum = o.add_component<kit::ExplosiveObject>();
  drum.objectPoolIndex = pool_index;
  drum.hitPoints = 10;
  drum.damageDelay = 0.2f;
  return o;
}

// Hidden template for impact effects, so tests can count the copies.
inline engine::GameObject& make_effect_template(engine::World& w, const std::string& name) {
  engine::GameObject& o = w.create_object(name);
  // Being inactive keeps the template itself out of copies_of, which counts active objects of the
  // same name.
  o.set_active(false);
  return o;
}

class Range {
 public:
  explicit Range(RangeOptions options = {}) {
    register_all_types();
    world_ = std::make_unique<engine::World>();
    world_->log().set_echo(false);
    // The options are captured by copy, so the registered builder does not depend on the
    // constructor's argument staying alive.
    world_->scenes().register_scene(0, "Range", [options](engine::World& w, engine::Scene&) { build(w, options); });
    world_->scenes().load_now(0);
  }

  engine::World& world() { return *world_; }
  // A wrong path throws with its name instead of returning null, so the test stops at the lookup
  // and not at a later null access.
  engine::GameObject& object(const std::string& path) {
    engine::GameObject* o = world_->find_object(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  // Fetches the component anew on each call. The reference dies with its object, so look it up
  // again after a step that may have destroyed it.
  template <class T>
  T& component(const std::string& path) {
    T* c = object(path).get_component<T>();
    if (!c) throw std::runtime_error("no component on " + path);
    return *c;
  }

  // These shortcuts rely on the names and parents given in build; renaming an object there breaks
  // them at run time, not when compiling.
  kit::PlayerBody& body() { return component<kit::PlayerBody>("Player"); }
  kit::PlayerWalker& walker() { return component<kit::PlayerWalker>("Player"); }
  kit::WeaponInventory& inventory() { return component<kit::WeaponInventory>("Main Camera/Weapons"); }
  kit::WeaponBehavior& rifle() { return component<kit::WeaponBehavior>("Main Camera/Weapons/Rifle"); }
  kit::WeaponBehavior& pistol() { return component<kit::WeaponBehavior>("Main Camera/Weapons/Pistol"); }
  kit::KitHooks& hooks() { return world_->service<kit::KitHooks>(); }
  engine::Input& input() { return world_->input(); }

  void step(int frames = 1) { world_->run_frames(frames); }
  void seconds(double s) { world_->run_seconds(s); }
  // Holds a button for exactly one frame.
  void tap(const std::string& button) {
    // The release gets a frame of its own, so the game sees the button up before a following tap
    // presses it again. A tap therefore takes two frames.
    input().press(button);
    step();
    input().release(button);
    step();
  }
  // Copies of a hidden template (effects spawned by shots) now in the world.
  int copies_of(const std::string& name) {
    // Destroyed objects can stay in the list until the frame ends, so they are left out along with
    // hidden ones.
    int n = 0;
    for (engine::GameObject* o : world_->all_objects())
      if (o->name() == name && o->active_self() && !o->destroyed()) ++n;
    return n;
  }
  // Sounds started with this clip since the world began.
  int sounds_of(const std::string& clip) {
    // The journal is not cleared between calls. To count the sounds of one action, take the
    // difference of two readings.
    int n = 0;
    for (const engine::SoundStart& s : world_->service<engine::AudioMixer>().journal())
      if (s.clip == clip) ++n;
    return n;
  }
  // The clip is added to the world's assets as well as returned. Its name is what sounds_of and
  // the journal checks compare, so give each sound under test a name of its own.
  engine::AssetRef<engine::AudioClip> clip(const std::string& name, float length = 0.5f) {
    auto c = std::make_shared<engine::AudioClip>(name, length);
    world_->add_asset(c);
    return c;
  }

 private:
  // The order matters: an object has to exist before another one can refer to it, so the player
  // comes before the camera, and the camera before the weapons.
  static void build(engine::World& w, const RangeOptions& options) {
    using namespace engine;
    // The slab is 1 m thick and centred at -0.5, which puts its upper face at y 0.
    make_box(w, "Ground", {0, -0.5f, 0}, {100, 1, 100});

    GameObject& player = w.create_object("Player");
    player.add_component<CharacterMover>();
    auto& walker = player.add_component<kit::PlayerWalker>();
    auto& body = player.add_component<kit::PlayerBody>();
    // Sources must not start by themselves, or the journal would hold sounds that no test action
    // caused.
    player.add_component<AudioSource>().play_on_awake = false;
    body.audioSource.reset(player.get_component<AudioSource>());

    GameObject& lean = w.create_object("LeanPoint");
    walker.leanObj.reset(&lean);

    GameObject& camera = w.create_object("Main Camera");
    camera.set_tag("MainCamera");
    // The camera is not a child of the player; it starts at eye height above the player's origin
    // and is tied to the player through references.
    camera.transform().set_position({0, kEye, 0});
    camera.add_component<Camera>();
    camera.add_component<kit::MouseLook>();
    auto& control = camera.add_component<kit::CameraControl>();
    control.playerObj.reset(&player);
    walker.lookTransform.reset(&camera.transform());

    GameObject& weapons = w.create_object("Weapons", &camera.transform());
    weapons.set_tag("gun");
    control.weaponObj.reset(&weapons);
    auto& inventory = weapons.add_component<kit::WeaponInventory>();
    inventory.switchTime = 0.3f;
    for (const char* name : {"Rifle", "Pistol"}) {
      GameObject& gun = w.create_object(name, &weapons.transform());
      auto& weapon = gun.add_component<kit::WeaponBehavior>();
      weapon.owned = true;
      // With both spreads at 0 each shot goes straight where the camera looks, so a target on the
      // +Z axis is hit every time and results do not depend on random numbers.
      weapon.spread = 0;
      weapon.zoomSpread = 0;
      weapon.cameraTransform.reset(&camera.transform());
      weapon.playerBody.reset(&body);
      gun.add_component<AudioSource>().play_on_awake = false;
      weapon.audioSource.reset(gun.get_component<AudioSource>());
      // The order of the names above fixes the inventory slots: the rifle is at index 0, the
      // pistol at 1.
      inventory.weaponOrder.emplace_back(&gun);
    }

    GameObject& zoombar = w.create_object("ZoomBar");
    body.zoombar.reset(&zoombar);
    GameObject& health = w.create_object("HealthBar");
    body.Health_img.reset(&health.add_component<Image>());

    GameObject& scope = w.create_object("ScopeRange");
    scope.add_component<enemies::Sniper_ScopeRange>().set_enabled(options.scope_range_on);

    w.create_object("NPCs").add_component<kit::NpcRegistry>();
    // The test's objects come last, so the extra function can already find the player, as the
    // armed NPC does to aim at it.
    if (options.extra) options.extra(w);
  }

  std::unique_ptr<engine::World> world_;
};

}  // namespace kit_test
