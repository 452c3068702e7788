#pragma once
// The window's sound: once a frame it reads the sounds the mixer started
// since the last frame (the AudioMixer journal) and hands each to a player,
// and keeps the sound device (if one opened) in step with the mixer's voices.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "front/sound_device.h"

#include "platform/engine/audio.h"

namespace engine {
class World;
}

namespace front {

class SoundOutput {
 public:
  using Player = std::function<void(const engine::SoundStart&)>;

  // `player` hears every new start, in order; none drops them.
  explicit SoundOutput(Player player = {}) : player_(std::move(player)) {}

  // The window's output: the clips of `clip_folder` registered with the
  // world and the default sound device opened; without a device the game
  // runs silent after one log line.
  static SoundOutput open(engine::World& world, const std::filesystem::path& clip_folder);

  // Reads the journal of the world's mixer (if it has one) and returns how
  // many new starts it handed on.
  size_t update(engine::World& world);

  // The sequence number of the last start handed on.
  std::uint64_t last_sequence() const { return last_sequence_; }
  // Starts the journal dropped before they were read (a frame with more
  // than the journal holds).
  std::uint64_t missed() const { return missed_; }

 private:
  Player player_;
  std::unique_ptr<SoundDevice> device_;
  std::uint64_t last_sequence_ = 0;
  std::uint64_t missed_ = 0;
};

}  // namespace front
