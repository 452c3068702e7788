// Cutscene timelines from any text: `load_timeline_file` on a file made of
// the input. A refused file names its source; an accepted one is played by
// a cutscene player through play, frames, pause, advance and skip, looping
// and not, so its values meet the sequencer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "platform/cutscene/cutscene.h"
#include "platform/cutscene/cutscene_types.h"
#include "platform/engine/engine.h"

namespace {

constexpr int kFrames = 30;
constexpr float kFrameTime = 0.25f;
constexpr float kStep = 6.0f;  // the director's advance

void play_through(const cutscene::Timeline& timeline, bool loop) {
  engine::World world;  // settings in memory, no log echo
  engine::add_engine_asset_factories(world);
  engine::GameObject& camera = world.create_object("Camera");
  engine::GameObject& holder = world.create_object("Player");
  auto& player = holder.add_component<cutscene::Cutscene>();
  player.camera.reset(&camera.transform());
  player.caption.reset(&holder.add_component<engine::Text>());
  player.audio.reset(&holder.add_component<engine::AudioSource>());
  auto copy = std::make_shared<cutscene::Timeline>(timeline);
  copy->loop = loop;
  player.timeline = copy;
  world.guard(&player, "play", [&] { player.play(); });
  for (int i = 0; i < kFrames; ++i) world.step(kFrameTime);
  world.guard(&player, "pause", [&] { player.pause(); });
  world.guard(&player, "advance", [&] { player.advance(kStep); });
  world.guard(&player, "play", [&] { player.play(); });
  world.step(kFrameTime);
  world.guard(&player, "skip", [&] { player.skip(); });
  const float t = player.running_time();
  fuzz::require(t >= 0 && t <= timeline.duration, "the running time stays within the duration");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::register_engine_types();
  cutscene::register_cutscene_types();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const auto file = fuzz::fresh_dir("timeline") / "fuzz.json";
  fuzz::write_file(file, data, size);
  std::string error;
  auto timeline = cutscene::load_timeline_file(file, error);
  if (!timeline) {
    fuzz::require(error.starts_with(file.string() + ": "), "a refused timeline names its file: " + error);
    return 0;
  }
  play_through(*timeline, false);
  play_through(*timeline, true);
  return 0;
}
