// OpenAL playback of the mixer's voices.
//   ---- clip files ----
//   ---- device ----
//   ---- keeping sources in step with voices ----
#include "front/sound_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/engine/audio.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/engine/rendering.h"
#include "platform/engine/world.h"

namespace front {

// ---- clip files ----

std::optional<ClipSamples> load_clip_file(const std::filesystem::path& file, std::string& error) {
  SDL_AudioSpec format{};
  Uint8* bytes = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(file.string().c_str(), &format, &bytes, &length)) {
    error = file.filename().string() + ": " + SDL_GetError();
    return std::nullopt;
  }
  // The buffers made later are 16-bit mono or stereo, so a file with more channels is mixed down
  // to two. The sample rate is kept, since OpenAL is told it along with the samples.
  const int channels = std::clamp<int>(format.channels, 1, 2);
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16SYS, static_cast<Uint8>(channels),
                        format.freq) < 0) {
    error = file.filename().string() + ": " + SDL_GetError();
    SDL_FreeWAV(bytes);
    return std::nullopt;
  }
  // SDL converts in place, so the buffer needs room for the largest stage: 1000 bytes of 8-bit
  // mono grow to 2000 as 16-bit samples.
  std::vector<Uint8> work(static_cast<size_t>(length) * static_cast<size_t>(std::max(1, cvt.len_mult)));
  std::copy(bytes, bytes + length, work.begin());
  SDL_FreeWAV(bytes);
  cvt.buf = work.data();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
    error = file.filename().string() + ": " + SDL_GetError();
    return std::nullopt;
  }
  // len_cvt is filled in by the conversion; when none was needed, the file's own length counts.
  const size_t converted = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
  ClipSamples clip;
  clip.channels = channels;
  clip.rate = format.freq;
  // A sample takes two bytes, and a stereo pair counts as two samples. An odd byte at the end is
  // dropped.
  clip.samples.resize(converted / 2);
  std::memcpy(clip.samples.data(), work.data(), clip.samples.size() * 2);
  if (clip.samples.empty()) {
    error = file.filename().string() + ": no samples";
    return std::nullopt;
  }
  return clip;
}

std::vector<std::string> register_clip_files(engine::World& world, const std::filesystem::path& folder) {
  std::vector<std::string> problems;
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty loop instead of an exception, and is
  // reported after it.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".wav") continue;
    std::string error;
    const std::optional<ClipSamples> samples = load_clip_file(entry.path(), error);
    if (!samples) {
      problems.push_back(error);
      continue;
    }
    // The file name without its extension is the clip's name, so step.wav belongs to the clip
    // "step". When the lookup gives nothing, the file is passed over without a message.
    auto clip = world.asset<engine::AudioClip>(entry.path().stem().string());
    if (!clip) continue;
    // Only the length and the path are kept. The decoded samples are let go here, and buffer_for
    // reads the file again when the clip is first played.
    clip->length = samples->seconds();
    clip->file = entry.path().string();
  }
  if (ec) problems.push_back(folder.string() + ": " + ec.message());
  return problems;
}

// ---- device ----

struct SoundDevice::Impl {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;  // loopback only

  struct Playing {
    ALuint source = 0;  // 0: a silent voice (its clip has no sound)
    std::string clip;
    // Tells a source that has yet to play from one that has played to its end.
    bool started = false;
  };
  std::map<std::uint64_t, Playing> playing;  // by voice id
  std::map<std::string, ALuint, std::less<>> buffers;  // 0: the clip did not load
  std::set<std::string, std::less<>> reported;

  // The order is needed: OpenAL refuses to delete a buffer still attached to a source, and both
  // kinds of deletion need the context to be current. Only then can the context be released and
  // destroyed, and the device closed last. This also cleans up after an open that failed halfway,
  // which is why each handle is tested.
  ~Impl() {
    for (auto& [id, p] : playing)
      if (p.source) alDeleteSources(1, &p.source);
    for (auto& [name, buffer] : buffers)
      if (buffer) alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
  }

  bool make_context(const ALCint* attributes, std::string& error) {
    context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
      error = "OpenAL: no context on the sound device";
      return false;
    }
    // Roll-off like the scene's sources describe it: full volume inside
    // min distance, falling with distance, no further fall past max.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return true;
  }

  ALuint buffer_for(engine::World& world, const engine::AudioClip& clip);
  void sync(engine::World& world, const engine::Voice& voice, Playing& p);
  void place_listener(engine::World& world, float gain);
};

SoundDevice::SoundDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because the unique_ptr needs its destructor.
SoundDevice::~SoundDevice() = default;

std::unique_ptr<SoundDevice> SoundDevice::open_default(std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->device = alcOpenDevice(nullptr);
  if (!impl->device) {
    error = "OpenAL: no sound device";
    return nullptr;
  }
  if (!impl->make_context(nullptr, error)) return nullptr;
  return std::unique_ptr<SoundDevice>(new SoundDevice(std::move(impl)));
}

std::unique_ptr<SoundDevice> SoundDevice::open_loopback(int rate, std::string& error) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    error = "OpenAL: no loopback device (ALC_SOFT_loopback)";
    return nullptr;
  }
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto impl = std::make_unique<Impl>();
  impl->render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  impl->device = open ? open(nullptr) : nullptr;
  if (!impl->device || !impl->render) {
    error = "OpenAL: the loopback device does not open";
    return nullptr;
  }
  // Pairs of a name and a value, ended by 0. Stereo floats must stay in step with render, which
  // sets aside two floats for each frame.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                               ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE, 0};
  if (!impl->make_context(attributes, error)) return nullptr;
  return std::unique_ptr<SoundDevice>(new SoundDevice(std::move(impl)));
}

std::vector<float> SoundDevice::render(int frames) {
  // 480 frames give 960 values, left and right in turn, and a negative count gives none. On a
  // device from open_default the render pointer is null, so the zeros come back as silence.
  std::vector<float> out(static_cast<size_t>(std::max(0, frames)) * 2);
  if (impl_->render && frames > 0) impl_->render(impl_->device, out.data(), frames);
  return out;
}

// ---- keeping sources in step with voices ----

ALuint SoundDevice::Impl::buffer_for(engine::World& world, const engine::AudioClip& clip) {
  auto it = buffers.find(clip.name());
  // A stored 0 is returned as well, so a clip that failed to load is neither read again nor warned
  // about again.
  if (it != buffers.end()) return it->second;
  ALuint buffer = 0;
  std::string error;
  std::optional<ClipSamples> samples;
  if (clip.file.empty()) error = "no file in data/sounds";
  else samples = load_clip_file(clip.file, error);
  if (samples) {
    alGenBuffers(1, &buffer);
    alBufferData(buffer, samples->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples->samples.data(),
                 static_cast<ALsizei>(samples->samples.size() * 2), samples->rate);
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &buffer);
      buffer = 0;
      error = "OpenAL refused its samples";
    }
  }
  if (!buffer) world.log().warning("Sound: clip \"" + clip.name() + "\": " + error + "; it plays silence");
  buffers.emplace(clip.name(), buffer);
  return buffer;
}

void SoundDevice::Impl::sync(engine::World& world, const engine::Voice& voice, Playing& p) {
  if (!p.source) return;
  // The raw source pointer may outlive its AudioSource, so source_life decides whether it can be
  // used. Without a source, gain and pitch both become 0, and the hold below pauses the sound.
  const bool alive = !voice.source_life.expired();
  const engine::AudioSource* src = alive ? voice.source : nullptr;
  // The listener gain carries the global volume; a source carries the rest
  // of the mixer's loudness.
  const float gain = src && !src->mute ? engine::mathf::clamp01(src->volume) * std::max(0.0f, voice.volume_scale) : 0;
  alSourcef(p.source, AL_GAIN, gain);
  // A negative pitch plays forwards at its magnitude. Time scale slows the sound as well: pitch 1
  // at a scale of 0.5 gives 0.5. OpenAL takes only pitches above 0, so a zero is not sent but
  // pauses the source further down.
  const float pitch = src && std::isfinite(src->pitch) ? std::fabs(src->pitch) * world.time().time_scale : 0;
  if (pitch > 0) alSourcef(p.source, AL_PITCH, pitch);
  alSourcei(p.source, AL_LOOPING, src && !voice.one_shot && src->loop ? AL_TRUE : AL_FALSE);
  // The blend acts as a switch: a source at 0.9 is played at the listener, just like one at 0.
  const bool positional = src && src->spatial_blend >= 1;
  alSourcei(p.source, AL_SOURCE_RELATIVE, positional ? AL_FALSE : AL_TRUE);
  if (positional) {
    const engine::Vector3 at = src->transform().position();
    alSource3f(p.source, AL_POSITION, at.x, at.y, -at.z);  // OpenAL looks down -z, the game down +z
    // With a min distance of 2 and the listener 8 away, the clamped inverse model gives 2 / (2 +
    // (8 - 2)), a quarter of the gain. The lower bound keeps the reference distance above 0, and
    // the next line keeps the maximum from falling below the minimum.
    alSourcef(p.source, AL_REFERENCE_DISTANCE, std::max(0.01f, src->min_distance));
    alSourcef(p.source, AL_MAX_DISTANCE, std::max(src->min_distance, src->max_distance));
    alSourcef(p.source, AL_ROLLOFF_FACTOR, 1);
  } else {
    // Relative to the listener this is the listener's own position, so the sound does not change
    // as the camera moves.
    alSource3f(p.source, AL_POSITION, 0, 0, 0);
    alSourcef(p.source, AL_ROLLOFF_FACTOR, 0);
  }
  ALint state = AL_INITIAL;
  alGetSourcei(p.source, AL_SOURCE_STATE, &state);
  // alSourcePlay resumes a paused source where it stopped but restarts one that is already
  // playing, so the state has to be checked before the call. A voice first met while held stays
  // unstarted and plays from its set offset once released.
  const bool hold = voice.paused || pitch <= 0;
  if (hold) {
    if (state == AL_PLAYING) alSourcePause(p.source);
  } else if (!p.started || state == AL_PAUSED) {
    // A one-shot that OpenAL finished a little before the mixer is not replayed.
    alSourcePlay(p.source);
    p.started = true;
  }
}

void SoundDevice::Impl::place_listener(engine::World& world, float gain) {
  alListenerf(AL_GAIN, gain);
  const engine::Camera* camera = engine::Camera::main(world);
  // Without a main camera the listener stays where it last was, though its gain has been updated.
  if (!camera) return;
  const engine::Transform& t = camera->transform();
  const engine::Vector3 at = t.position(), forward = t.forward(), up = t.up();
  alListener3f(AL_POSITION, at.x, at.y, -at.z);
  // Both vectors get the same z flip as the positions; flipping only some of them would put sounds
  // on the wrong side.
  const ALfloat orientation[] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
  alListenerfv(AL_ORIENTATION, orientation);
}

void SoundDevice::update(engine::World& world) {
  Impl& d = *impl_;
  const engine::AudioMixer* mixer = world.subsystem<engine::AudioMixer>();
  // Collects the ids the mixer still has. The loop at the end deletes the sources of all other
  // voices, so a world without a mixer loses them all.
  std::set<std::uint64_t> live;
  if (mixer) {
    d.place_listener(world, mixer->global_volume());
    for (const engine::Voice& voice : mixer->voices()) {
      live.insert(voice.id);
      // The entry is added even when no source can be made, so a silent voice is set up once and
      // not again on each update.
      auto [it, fresh] = d.playing.try_emplace(voice.id);
      Impl::Playing& p = it->second;
      if (fresh) {
        p.clip = voice.clip ? voice.clip->name() : std::string();
        const ALuint buffer = voice.clip ? d.buffer_for(world, *voice.clip) : 0;
        if (buffer) {
          alGenSources(1, &p.source);
          // The buffer must be attached before the offset below is set, since the offset is a
          // place within it.
          alSourcei(p.source, AL_BUFFER, static_cast<ALint>(buffer));
          // A voice met late (the window opened on a playing scene) joins where it is.
          if (voice.position > 0) alSourcef(p.source, AL_SEC_OFFSET, static_cast<float>(voice.position));
        }
      }
      d.sync(world, voice, p);
    }
  }
  for (auto it = d.playing.begin(); it != d.playing.end();) {
    if (live.count(it->first)) {
      ++it;
      continue;
    }
    if (it->second.source) alDeleteSources(1, &it->second.source);
    // erase returns the next entry; stepping on from the erased one would be invalid.
    it = d.playing.erase(it);
  }
}

std::vector<SoundDevice::SourceState> SoundDevice::sources() const {
  std::vector<SourceState> out;
  for (const auto& [id, p] : impl_->playing) {
    SourceState s;
    s.voice = id;
    s.clip = p.clip;
    // A silent voice is still listed, with SourceState's initial values. For the others, the
    // values are read back from OpenAL rather than from the mixer, so they show what sync really
    // achieved.
    if (p.source) {
      ALint looping = 0, relative = 0, state = 0;
      alGetSourcef(p.source, AL_GAIN, &s.gain);
      alGetSourcef(p.source, AL_PITCH, &s.pitch);
      alGetSourcei(p.source, AL_LOOPING, &looping);
      alGetSourcei(p.source, AL_SOURCE_RELATIVE, &relative);
      alGetSourcei(p.source, AL_SOURCE_STATE, &state);
      s.looping = looping == AL_TRUE;
      s.positional = relative == AL_FALSE;
      s.playing = state == AL_PLAYING;
    }
    out.push_back(std::move(s));
  }
  return out;
}

float SoundDevice::listener_gain() const {
  ALfloat gain = 0;
  alGetListenerf(AL_GAIN, &gain);
  return gain;
}

}  // namespace front
