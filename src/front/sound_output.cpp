/*
 * Keeps the window's sound in step with the world's mixer: the device follows the voices first,
 * then the starts newer than the last one handed on go to the player, and gaps in their numbering
 * are counted.
 */
#include "front/sound_output.h"

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace front {

SoundOutput SoundOutput::open(engine::World& world, const std::filesystem::path& clip_folder) {
  for (const std::string& problem : register_clip_files(world, clip_folder))
    world.log().warning("Sound: " + problem + "; that clip plays silence");
  SoundOutput output;
  std::string error;
  output.device_ = SoundDevice::open_default(error);
  if (!output.device_) world.log().warning("Sound: " + error + "; the game runs silent");
  return output;
}

size_t SoundOutput::update(engine::World& world) {
  if (device_) device_->update(world);
  engine::AudioMixer* mixer = world.subsystem<engine::AudioMixer>();
  if (!mixer) return 0;
  const std::vector<engine::SoundStart> starts = mixer->journal_since(last_sequence_);
  for (const engine::SoundStart& start : starts) {
    // With 5 handed on last and 9 next, 6, 7 and 8 were dropped: 9 - 5 - 1 = 3.
    if (start.sequence > last_sequence_ + 1) missed_ += start.sequence - last_sequence_ - 1;
    last_sequence_ = start.sequence;
    if (player_) player_(start);
  }
  return starts.size();
}

}  // namespace front
