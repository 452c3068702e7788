#pragma once
// Where the window's sound will come from: once a frame it reads the sounds
// the mixer started since the last frame (the AudioMixer journal) and hands
// each to play(). Nothing reaches a sound device yet; the OpenAL player
// takes over play() and the voices' volumes.
#include <cstdint>
#include <functional>
#include <vector>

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
  std::uint64_t last_sequence_ = 0;
  std::uint64_t missed_ = 0;
};

}  // namespace front
