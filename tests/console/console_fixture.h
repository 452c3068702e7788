/*
 * Builds a world with known contents and runs console scripts against it. make_world() registers
 * the component types and two scenes, then loads scene 0, whose builder creates the objects and
 * wires the controls to the gauge; run_script() feeds text to a console and returns its answers.
 * Gauge::Instance and Gauge::total belong to the class and not to a world, so the instance is the
 * gauge created last, and total is reset for each new world.
 */
#pragma once
// A small world for console tests: a `Gauge` with fields of every kind, a
// class-wide instance and handlers of every shape; `Probe`s on a hidden and
// a shown object; a button, slider and toggle bound to the gauge.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/console.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/ui.h"

namespace test {

// The value tells which probe answered a script: 1 for the hidden one, 2 for the shown one.
class Probe : public engine::Component {
 public:
  int value = 0;
  static void describe(engine::TypeBuilder<Probe>& t) { t.field("value", &Probe::value); }
};

class Gauge : public engine::Component {
 public:
  static engine::Ref<Gauge> Instance;
  static int total;

  int count = 0;
  // Chosen values stay exact in a float: 1.5 scaled by 2 prints as 3, and by 0.5 as 0.75.
  float speed = 1.5f;
  bool armed = false;
  std::string label = "dial 1";
  engine::Vector3 offset{1, 2, 3};
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Transform> dial;
  engine::Ref<Probe> probe;
  engine::Ref<engine::GameObject> missing;  // never set
  std::vector<int> steps{10, 20, 30};
  std::vector<engine::Ref<engine::GameObject>> lamps;
  // -1 lies outside the range of the rolls, so it means that none was made yet.
  int roll = -1;

  // The strings are the names that scripts type, so changing one breaks the scripts in the tests.
  // "twice" has a getter and no setter, which is why setting it answers that it is read-only.
  static void describe(engine::TypeBuilder<Gauge>& t) {
    t.instance(&Gauge::Instance)
        .field("count", &Gauge::count)
        .field("speed", &Gauge::speed)
        .field("armed", &Gauge::armed)
        .field("label", &Gauge::label)
        .field("offset", &Gauge::offset)
        .field("panel", &Gauge::panel)
        .field("dial", &Gauge::dial)
        .field("probe", &Gauge::probe)
        .optional_field("missing", &Gauge::missing)
        .field("steps", &Gauge::steps)
        .field("lamps", &Gauge::lamps)
        .field("roll", &Gauge::roll)
        .static_field("total", &Gauge::total)
        .property("twice", &Gauge::twice)
        .method("Bump", &Gauge::Bump)
        .method("Add", &Gauge::Add)
        .method("Scale", &Gauge::Scale)
        .method("Arm", &Gauge::Arm)
        .method("Boom", &Gauge::Boom)
        .method("Say", &Gauge::Say);
  }

  int twice() const { return count * 2; }
  void Bump() { ++count; }
  void Add(int n) { count += n; }
  void Scale(float f) { speed *= f; }
  void Arm(bool on) { armed = on; }
  // Fails on purpose: missing is never set, so using it raises the engine's missing reference
  // error, which the console has to report and log.
  void Boom() { missing->set_active(false); }
  void Say() { log().info("Gauge says " + std::to_string(count)); }

  // Nothing here clears the reference again; once `load 1` has removed the gauge, the console
  // answers that Gauge.Instance is not set.
  void on_create() override { Instance = this; }
  void on_update() override {
    // Draws a number only while armed, so a script sees rolls after Arm(true) and -1 before.
    if (armed) roll = random().range_int(0, 1000);
  }
  void on_application_pause(bool paused) override { log().info(paused ? "Gauge paused" : "Gauge resumed"); }
  void on_application_quit() override { log().info("Gauge quits"); }
};

// The type registry is global while worlds come and go, so the static makes the registration run
// once per process however often make_world() is called.
inline void register_fixture_types() {
  static const bool done = [] {
    engine::register_engine_types();
    engine::TypeRegistry::global().add<Probe>("Probe");
    engine::TypeRegistry::global().add<Gauge>("Gauge");
    return true;
  }();
  (void)done;
}

// With pass_value the control's own value becomes the handler's argument, as for Scale and Arm;
// without it the handler must take none, as Bump does.
inline engine::UiBinding bind(engine::GameObject& target, std::string method, bool pass_value = false) {
  engine::UiBinding b;
  b.target = &target;
  b.component = "Gauge";
  b.method = std::move(method);
  b.pass_value = pass_value;
  return b;
}

// Scene 0:
//   Meter (Gauge)   Panel/Dial   Panel/Ok (Button -> Gauge.Bump)
//   Panel/Level (Slider -> Gauge.Scale(value))   Panel/Auto (Toggle -> Gauge.Arm(value))
//   Panel/Locked (Button, not interactable)   ProbeA (hidden, Probe 1)
//   "Probe B" (Probe 2)   Lamp0 (hidden)   Lamp1
// Scene 1: empty.
inline std::unique_ptr<engine::World> make_world(std::uint64_t seed = 1) {
  register_fixture_types();
  engine::WorldOptions options;
  options.seed = seed;
  auto world = std::make_unique<engine::World>(options);
  world->scenes().register_scene(0, "Fixture", [](engine::World& w, engine::Scene&) {
    engine::GameObject& meter = w.create_object("Meter");
    engine::GameObject& panel = w.create_object("Panel");
    engine::GameObject& dial = w.create_object("Dial", &panel.transform());
    panel.add_component<engine::UiRect>();
    w.create_object("Ok", &panel.transform()).add_component<engine::Button>().on_click.push_back(bind(meter, "Bump"));
    auto& slider = w.create_object("Level", &panel.transform()).add_component<engine::Slider>();
    // Leaves room for the 2 that a script slides to, which turns the speed from 1.5 into 3.
    slider.max_value = 4;
    slider.on_value_changed.push_back(bind(meter, "Scale", true));
    w.create_object("Auto", &panel.transform()).add_component<engine::Toggle>().on_value_changed.push_back(
        bind(meter, "Arm", true));
    w.create_object("Locked", &panel.transform()).add_component<engine::Button>().interactable = false;
    engine::GameObject& probe_a = w.create_object("ProbeA");
    probe_a.add_component<Probe>().value = 1;
    // Hidden although it was created before "Probe B", so `get Probe.value` must pass over it and
    // answer 2.
    probe_a.set_active(false);
    engine::GameObject& probe_b = w.create_object("Probe B");
    auto& shown_probe = probe_b.add_component<Probe>();
    shown_probe.value = 2;
    engine::GameObject& lamp0 = w.create_object("Lamp0");
    lamp0.set_active(false);
    engine::GameObject& lamp1 = w.create_object("Lamp1");

    // Added last because its references need the panel, dial, probe and lamps to exist. The
    // bindings above could come earlier, since they name the component by text.
    auto& gauge = meter.add_component<Gauge>();
    gauge.panel = &panel;
    gauge.dial = &dial.transform();
    gauge.probe = &shown_probe;
    gauge.lamps = {&lamp0, &lamp1};
  });
  world->scenes().register_scene(1, "Empty", [](engine::World&, engine::Scene&) {});
  world->log().set_echo(false);
  // Runs the scene 0 builder above, so the scene must be registered by now.
  world->scenes().load_now(0);
  Gauge::total = 0;
  return world;
}

// The answers of a whole script, one line each.
inline std::string run_script(app::Console& console, const std::string& script, bool strict = false,
                              int* exit_code = nullptr) {
  std::istringstream in(script);
  std::ostringstream out;
  const int code = console.run_script(in, out, strict);
  if (exit_code) *exit_code = code;
  return out.str();
}

}  // namespace test
