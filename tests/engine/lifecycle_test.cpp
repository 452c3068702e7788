#include <gtest/gtest.h>

#include "fixture.h"

using namespace engine;
using test::Recorder;

namespace {

struct Registered {
  Registered() { TypeRegistry::global().add<Recorder>("Recorder"); }
} registered;

TEST(FrameOrder, OneFrameRunsThePhasesInOrder) {
  std::vector<std::string> journal;
  auto world = test::make_world([&](World& w, Scene&) {
    auto& r = w.create_object("A").add_component<Recorder>();
    r.journal = &journal;
    r.invoke("Mark", 0);
  });
  // Creation and enable run when the scene's objects come alive.
  EXPECT_EQ(journal, (std::vector<std::string>{"r:create", "r:enable"}));
  journal.clear();
  world->time().fixed_delta_time = 1.0f / 60.0f;
  world->step(1.0f / 60.0f);
  EXPECT_EQ(journal, (std::vector<std::string>{"r:start", "r:fixed", "r:update", "r:invoke", "r:late"}));
}
}  // namespace
