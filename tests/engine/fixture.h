/*
 * Builds a world whose only scene is filled by the caller's function and already loaded on return,
 * and provides a component that writes its life-cycle calls to a journal as "label:event". Several
 * recorders can share one journal, which shows the order of calls across objects. The journal is
 * not owned and has to outlive the world, since disabling and destroying write to it too.
 */
#pragma once
// Small worlds for engine tests: a scene built by a lambda, loaded at once.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace test {

inline std::unique_ptr<engine::World> make_world(std::function<void(engine::World&, engine::Scene&)> build = {},
                                                 engine::WorldOptions options = {}) {
  auto world = std::make_unique<engine::World>(options);
  // Without a build function an empty one is registered, so the scene still loads.
  world->scenes().register_scene(0, "Fixture", build ? build : [](engine::World&, engine::Scene&) {});
  world->scenes().load_now(0);
  return world;
}

// Records life-cycle calls into a shared journal.
class Recorder : public engine::Component {
 public:
  std::vector<std::string>* journal = nullptr;
  std::string label = "r";
  int fixed_steps = 0;
  int updates = 0;

  static void describe(engine::TypeBuilder<Recorder>& t) {
    t.field("label", &Recorder::label).field("fixed_steps", &Recorder::fixed_steps).field("updates", &Recorder::updates);
    // Registered by name, so that invoke("Mark") can find it.
    t.method("Mark", &Recorder::Mark);
  }
  void Mark() { note("invoke"); }
  void note(const std::string& what) {
    // Without a journal nothing is written, but the step and update counters still run.
    if (journal) journal->push_back(label + ":" + what);
  }
  void on_create() override { note("create"); }
  void on_enable() override { note("enable"); }
  void on_start() override { note("start"); }
  void on_fixed_update() override {
    ++fixed_steps;
    note("fixed");
  }
  void on_update() override {
    ++updates;
    note("update");
  }
  void on_late_update() override { note("late"); }
  void on_disable() override { note("disable"); }
  void on_destroy() override { note("destroy"); }
  void on_application_pause(bool p) override { note(p ? "pause" : "resume"); }
  void on_application_focus(bool f) override { note(f ? "focus" : "unfocus"); }
  void on_application_quit() override { note("quit"); }
};

}  // namespace test
