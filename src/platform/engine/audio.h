#pragma once
// Sound as the game sees it: clips, sources on scene objects and the mixer
// that keeps every playing voice and a journal of every sound started.
// Headless there is no sound device; the window's sound output plays what
// the mixer's voices and journal say.
//
// Voices run on game time, scaled by their source's pitch: a 2 s clip at
// pitch 0.5 plays for 4 s of game time, a time scale of 0 holds every voice
// where it is, and the main voice of a looping source runs until stopped.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/world.h"

namespace engine {

class AudioClip : public Asset {
 public:
  explicit AudioClip(std::string name = {}, float length = 0, std::string file = {})
      : Asset(std::move(name)), length(length), file(std::move(file)) {}

  // Seconds. A clip of unknown length (0) ends as soon as game time moves.
  float length = 0;
  // The sound file under data/ that the window front end plays, if any.
  std::string file;
};

// A place sounds come from. Disabling it (or hiding its object) stops every
// sound on it; enabling it plays `clip` when `play_on_awake` is set, as
// game engines do, so scene data switches that off for click sources.
class AudioSource : public Component {
 public:
  AssetRef<AudioClip> clip;
  float volume = 1;  // 0..1; values outside are clamped where they are used
  float pitch = 1;   // playback speed; 0 holds the sound
  bool loop = false;
  float spatial_blend = 0;  // 0 flat, 1 fully positional
  bool play_on_awake = true;
  bool mute = false;  // still playing, but silent
  float min_distance = 1;
  float max_distance = 500;

  // Plays `clip` from its start (restarting it when it plays already) and
  // resumes paused one-shots. Nothing happens without a clip.
  void play();
  // Stops every sound on this source, one-shots included.
  void stop();
  void pause();
  void unpause();
  // Plays a clip once on top of whatever plays here, at volume x scale.
  void play_one_shot(AssetRef<AudioClip> one_shot_clip, float volume_scale = 1);
  // True while any sound (the clip or a one-shot) is playing or paused here.
  bool is_playing() const;

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

  static void describe(TypeBuilder<AudioSource>& t);

 private:
  bool can_play();
  bool warned_disabled_ = false;
};

// One sound started: what the window's sound output and the tests read.
struct SoundStart {
  std::uint64_t sequence = 0;  // 1, 2, 3... in start order
  std::uint64_t voice = 0;     // the voice it started (see AudioMixer::voices)
  std::string clip;
  std::string source;  // path of the source's object
  float volume = 1;    // the source's volume at the start, 0..1
  float volume_scale = 1;
  bool one_shot = false;
  bool loop = false;
  float pitch = 1;
  float spatial_blend = 0;
  Vector3 position{};
  double time = 0;  // game time
};

// A sound playing (or paused) on a source.
struct Voice {
  std::uint64_t id = 0;
  AudioSource* source = nullptr;  // valid while source_life has not expired
  WeakLife source_life;
  AssetRef<AudioClip> clip;
  float volume_scale = 1;
  bool one_shot = false;
  bool paused = false;
  double position = 0;  // seconds into the clip
};

// The world's sound subsystem (made with world.service<AudioMixer>()).
class AudioMixer : public Subsystem {
 public:
  // The journal keeps this many of the latest starts; sounds_started()
  // counts them all.
  static constexpr size_t kJournalLimit = 4096;

  explicit AudioMixer(World& world) : world_(world) {}

  // The listener volume over everything, 0..1.
  float global_volume() const { return global_volume_; }
  // Clamped to 0..1; a value that is not a number is refused with a log line.
  void set_global_volume(float volume);

  bool is_playing(const AudioSource& source) const;
  const std::vector<Voice>& voices() const { return voices_; }
  // What reaches the listener of a voice: source volume x scale x global
  // volume, 0 when muted (before any distance roll-off).
  float loudness(const Voice& voice) const;

  const std::deque<SoundStart>& journal() const { return journal_; }
  // Starts after `sequence` that the journal still holds, oldest first.
  std::vector<SoundStart> journal_since(std::uint64_t sequence) const;
  std::uint64_t sounds_started() const { return next_sequence_ - 1; }
  void clear_journal() { journal_.clear(); }

  void on_frame(float dt) override;

 private:
  friend class AudioSource;
  void start(AudioSource& source, AssetRef<AudioClip> clip, float volume_scale, bool one_shot);
  void stop_all(const AudioSource& source);
  void set_paused(const AudioSource& source, bool paused);
  void resume_one_shots(const AudioSource& source);

  World& world_;
  float global_volume_ = 1;
  std::vector<Voice> voices_;
  std::deque<SoundStart> journal_;
  std::uint64_t next_sequence_ = 1;
  std::uint64_t next_voice_ = 1;
};

}  // namespace engine
