/*
 * Turns calls on a source into voices in the world's mixer and moves those voices forward with
 * game time. Playing passes can_play() and ends in start(), which adds a voice and a journal entry
 * together, while on_frame() later drops voices that have run out. Stopping, pausing and querying
 * do nothing when the world has no mixer yet. A voice holds a plain pointer to its source, so its
 * life token has to be tested before that pointer is followed.
 */
#include "platform/engine/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"

namespace engine {

// ---- AudioSource ------------------------------------------------------------

bool AudioSource::can_play() {
  if (is_active_and_enabled()) return true;
  // Once per source, so a script that keeps trying does not flood the log.
  if (!warned_disabled_) {
    warned_disabled_ = true;
    log().warning("AudioSource on " + game_object().path() + " cannot play while it is disabled or hidden");
  }
  return false;
}

// The missing clip is tested first, so it does not use up the one warning of can_play(). A paused
// main voice is not resumed here: start() replaces it with a new, unpaused voice at position 0.
void AudioSource::play() {
  if (!clip || !can_play()) return;
  auto& mixer = world().service<AudioMixer>();
  mixer.resume_one_shots(*this);
  mixer.start(*this, clip, 1, false);
}

void AudioSource::stop() {
  if (auto* mixer = world().subsystem<AudioMixer>()) mixer->stop_all(*this);
}

void AudioSource::pause() {
  if (auto* mixer = world().subsystem<AudioMixer>()) mixer->set_paused(*this, true);
}

void AudioSource::unpause() {
  if (auto* mixer = world().subsystem<AudioMixer>()) mixer->set_paused(*this, false);
}

void AudioSource::play_one_shot(AssetRef<AudioClip> one_shot_clip, float volume_scale) {
  if (!one_shot_clip) {
    log().warning("AudioSource on " + game_object().path() + ": play_one_shot was given no clip");
    return;
  }
  if (!can_play()) return;
  world().service<AudioMixer>().start(*this, std::move(one_shot_clip), volume_scale, true);
}

bool AudioSource::is_playing() const {
  const auto* mixer = world().subsystem<AudioMixer>();
  return mixer && mixer->is_playing(*this);
}

void AudioSource::on_enable() {
  if (play_on_awake && clip) play();
}

// Stopping removes the voices instead of pausing them, so enabling the source again can only start
// its clip from the beginning.
void AudioSource::on_disable() { stop(); }
void AudioSource::on_destroy() { stop(); }

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("spatial_blend", &AudioSource::spatial_blend)
      .field("play_on_awake", &AudioSource::play_on_awake)
      .field("mute", &AudioSource::mute)
      .field("min_distance", &AudioSource::min_distance)
      .field("max_distance", &AudioSource::max_distance)
      .property("is_playing", &AudioSource::is_playing)
      .method("play", &AudioSource::play)
      .method("stop", &AudioSource::stop)
      .method("pause", &AudioSource::pause)
      .method("unpause", &AudioSource::unpause);
}

// ---- AudioMixer -------------------------------------------------------------

namespace {
float clamp_volume(float v) { return std::isnan(v) ? 0.0f : mathf::clamp01(v); }
}  // namespace

void AudioMixer::set_global_volume(float volume) {
  if (std::isnan(volume)) {
    world_.log().warning("Global volume not changed: the value is not a number");
    return;
  }
  global_volume_ = mathf::clamp01(volume);
}

// The token is tested along with the address, because a new source may be allocated where a freed
// one was.
bool AudioMixer::is_playing(const AudioSource& source) const {
  for (const auto& v : voices_)
    if (v.source == &source && !v.source_life.expired()) return true;
  return false;
}

// The volumes are clamped but the scale has only a lower bound, so the result can exceed 1: volume
// 0.5, scale 3 and global volume 1 give 1.5. With 0 as the first argument of max, a scale that is
// not a number also counts as 0.
float AudioMixer::loudness(const Voice& voice) const {
  if (voice.source_life.expired() || voice.source->mute) return 0;
  return clamp_volume(voice.source->volume) * std::max(0.0f, voice.volume_scale) * global_volume_;
}

// The comparison is strict, so a reader passes the last sequence it has handled and gets only
// newer starts; 0 gives everything still held.
std::vector<SoundStart> AudioMixer::journal_since(std::uint64_t sequence) const {
  std::vector<SoundStart> out;
  for (const auto& s : journal_)
    if (s.sequence > sequence) out.push_back(s);
  return out;
}

void AudioMixer::start(AudioSource& source, AssetRef<AudioClip> clip, float volume_scale, bool one_shot) {
  if (!one_shot)  // a source has one main voice: playing again restarts it
    std::erase_if(voices_, [&](const Voice& v) { return v.source == &source && !v.one_shot; });
  Voice voice;
  voice.id = next_voice_++;
  voice.source = &source;
  voice.source_life = engine_life(source);
  voice.clip = clip;
  voice.volume_scale = volume_scale;
  voice.one_shot = one_shot;
  voices_.push_back(voice);

  // The entry is a snapshot, so later changes to the source do not reach it. Mute and global
  // volume are left out of it; loudness() applies them.
  SoundStart s;
  s.sequence = next_sequence_++;
  s.voice = voice.id;
  s.clip = clip->name();
  s.source = source.game_object().path();
  s.volume = clamp_volume(source.volume);
  s.volume_scale = volume_scale;
  s.one_shot = one_shot;
  s.loop = !one_shot && source.loop;
  s.pitch = source.pitch;
  s.spatial_blend = source.spatial_blend;
  s.position = source.transform().position();
  s.time = world_.time().time;
  journal_.push_back(std::move(s));
  while (journal_.size() > kJournalLimit) journal_.pop_front();
}

void AudioMixer::stop_all(const AudioSource& source) {
  std::erase_if(voices_, [&](const Voice& v) { return v.source == &source; });
}

// Only voices that exist now are marked. A one-shot started afterwards plays while the main voice
// stays paused.
void AudioMixer::set_paused(const AudioSource& source, bool paused) {
  for (auto& v : voices_)
    if (v.source == &source) v.paused = paused;
}

void AudioMixer::resume_one_shots(const AudioSource& source) {
  for (auto& v : voices_)
    if (v.source == &source && v.one_shot) v.paused = false;
}

void AudioMixer::on_frame(float dt) {
  std::erase_if(voices_, [&](Voice& v) {
    if (v.source_life.expired()) return true;
    if (v.paused) return false;
    double step = static_cast<double>(dt) * std::fabs(v.source->pitch);
    // A position that became NaN would never compare as past the end, so a step that is not finite
    // holds the voice instead.
    if (!std::isfinite(step)) step = 0;
    const double length = v.clip->length;
    v.position += step;
    if (!v.one_shot && v.source->loop) {
      // The remainder keeps the overshoot: in a 2 s clip, 1.9 plus a step of 0.3 continues at 0.2.
      // Length 0 is skipped because fmod would give NaN.
      if (length > 0) v.position = std::fmod(v.position, length);
      return false;
    }
    // A clip of unknown length ends as soon as any time passes for it.
    return length > 0 ? v.position >= length : step > 0;
  });
}

}  // namespace engine
