#include "front/sound_output.h"

#include "platform/engine/world.h"

namespace front {

size_t SoundOutput::update(engine::World& world) {
  engine::AudioMixer* mixer = world.subsystem<engine::AudioMixer>();
  if (!mixer) return 0;
  const std::vector<engine::SoundStart> starts = mixer->journal_since(last_sequence_);
  for (const engine::SoundStart& start : starts) {
    if (start.sequence > last_sequence_ + 1) missed_ += start.sequence - last_sequence_ - 1;
    last_sequence_ = start.sequence;
    if (player_) player_(start);
  }
  return starts.size();
}

}  // namespace front
