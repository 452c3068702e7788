#pragma once
// The window's sound: one OpenAL source for every voice of the world's
// mixer, kept in step with it once a frame. A voice on a source whose
// spatial blend is 1 is heard from its object's place (with distance
// roll-off between the source's min and max distance); any other voice is
// flat. The mixer's global volume is the listener's gain, and the main
// camera is the listener. Clips come from WAV files named after them; a
// clip without a readable file logs one line and stays silent.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace front {

// A clip read from a WAV file: 16-bit samples, one or two channels.
struct ClipSamples {
  std::vector<std::int16_t> samples;  // interleaved
  int channels = 1;
  int rate = 0;  // samples per second per channel
  float seconds() const {
    return rate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(channels * rate) : 0;
  }
};

// Reads a WAV file with SDL's loader and converts it to 16-bit samples.
std::optional<ClipSamples> load_clip_file(const std::filesystem::path& file, std::string& error);

// Gives every clip that has a file in `folder` (NAME.wav plays clip NAME)
// its file and length, so the mixer's voices last as long as the sounds.
// Returns the files that did not load, one line each.
std::vector<std::string> register_clip_files(engine::World& world, const std::filesystem::path& folder);

class SoundDevice {
 public:
  // The system's default output; nullptr (and `error`) when there is none.
  static std::unique_ptr<SoundDevice> open_default(std::string& error);
  // A device that plays into memory (read with render()), for tests:
  // stereo float samples at `rate` per second, no sound card needed.
  static std::unique_ptr<SoundDevice> open_loopback(int rate, std::string& error);
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // Starts, updates and ends sources to match the mixer's voices.
  void update(engine::World& world);

  // What one OpenAL source is set to, as tests read it back.
  struct SourceState {
    std::uint64_t voice = 0;
    std::string clip;
    float gain = 0;
    float pitch = 1;
    bool looping = false;
    bool positional = false;
    bool playing = false;  // playing (not paused or stopped)
  };
  std::vector<SourceState> sources() const;
  float listener_gain() const;

  // Loopback devices only: mixes `frames` stereo frames (left, right, ...).
  std::vector<float> render(int frames);

 private:
  struct Impl;
  explicit SoundDevice(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace front
