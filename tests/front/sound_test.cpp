// The window's sound against OpenAL's loopback device (no sound card): which
// voices sound, at what gain, pitch and loop, how distance rolls off; and
// every clip the game names has a file that loads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "content/content.h"
#include "engine/fixture.h"
#include "front/sound_device.h"
#include "platform/engine/audio.h"
#include "platform/engine/log.h"
#include "platform/engine/rendering.h"
#include "platform/files/json_text.h"
#include "support/text_file.h"

using namespace front;

namespace {

// The tone file and the loopback device share this rate, so one second is kRate samples in both.
constexpr int kRate = 22050;

// A 1 s, 440 Hz tone at full scale, written once a process (tests run in
// parallel processes, so each has its own file) and removed at its exit.
struct ToneFile {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("longshot_sound_test_tone_" + std::to_string(::getpid()) + ".wav");
  ToneFile() {
    std::ofstream out(path, std::ios::binary);
    // Writes the low bytes of v, lowest first, as WAV needs whatever the machine's own byte order:
    // 22050 is 0x5622 and goes out as 22 56.
    auto put = [&](std::uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const std::uint32_t count = kRate;
    out.write("RIFF", 4);
    // The RIFF size counts everything after its own first 8 bytes: 36 bytes of header plus 44100
    // of samples, 44136 in all.
    put(36 + count * 2, 4);
    out.write("WAVEfmt ", 8);
    // The format block: 16 bytes long, PCM, one channel, the sample rate, 44100 bytes a second, 2
    // bytes a frame, 16 bits a sample. One channel matters, because OpenAL applies distance only
    // to mono buffers.
    put(16, 4), put(1, 2), put(1, 2), put(kRate, 4), put(kRate * 2, 4), put(2, 2), put(16, 2);
    out.write("data", 4);
    put(count * 2, 4);
    // A peak of 30000 stays below the 16-bit limit of 32767. The value goes through a signed type
    // first, since converting a negative double straight to an unsigned one is undefined.
    for (std::uint32_t i = 0; i < count; ++i)
      put(static_cast<std::uint16_t>(static_cast<std::int16_t>(30000 * std::sin(2 * 3.14159265 * 440 * i / kRate))), 2);
  }
  ~ToneFile() { std::filesystem::remove(path); }
};

std::filesystem::path tone_file() {
  // Built at the first call and destroyed at process exit, so a run that never asks for the tone
  // writes no file. The stream closes when the constructor ends, so the file is complete before a
  // path is handed out.
  static const ToneFile file;
  return file.path;
}

// A world with one source, a listener camera at the origin looking down +z,
// and a loopback device playing it.
class Speakers : public ::testing::Test {
 protected:
  void SetUp() override {
    world = test::make_world([](engine::World& w, engine::Scene&) {
      auto& camera = w.create_object("Camera");
      camera.set_tag("MainCamera");
      camera.add_component<engine::Camera>();
      // play_on_awake is off so that nothing sounds until a test says so; the first test relies on
      // starting with no sources.
      w.create_object("Speaker").add_component<engine::AudioSource>().play_on_awake = false;
    });
    world->log().set_echo(false);
    source = world->find_component<engine::AudioSource>();
    clip = std::make_shared<engine::AudioClip>("tone", 1.0f, tone_file().string());
    source->clip = clip;
    std::string error;
    device = SoundDevice::open_loopback(kRate, error);
    // Without a loopback device there is nothing to measure. Skipping in SetUp also keeps the test
    // body from running, so the bodies may use device without a null check.
    if (!device) GTEST_SKIP() << error;
  }

  // Root mean square of both channels over a tenth of a second, after the
  // device has caught up with the world.
  float loudness() {
    device->update(*world);
    device->render(kRate / 20);  // let gain changes settle
    // A tenth of a second holds 44 whole cycles of the 440 Hz tone, so at normal pitch the result
    // does not depend on where in the wave the reading starts.
    const std::vector<float> samples = device->render(kRate / 10);
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
  }
  SoundDevice::SourceState only_source() {
    device->update(*world);
    const auto sources = device->sources();
    EXPECT_EQ(sources.size(), 1u);
    // The EXPECT above does not stop the test, so an empty list must yield a blank state here;
    // calling front() on it would be undefined.
    return sources.empty() ? SoundDevice::SourceState{} : sources.front();
  }

  std::unique_ptr<engine::World> world;
  engine::AudioSource* source = nullptr;
  std::shared_ptr<engine::AudioClip> clip;
  // Declared last and so destroyed first: the device goes before the clip and the world it plays
  // from.
  std::unique_ptr<SoundDevice> device;
};

TEST_F(Speakers, EachVoiceIsOneSourceThatEndsWithIt) {
  device->update(*world);
  EXPECT_TRUE(device->sources().empty());  // nothing plays yet: no source
  source->play();
  // The one-shot gets a voice of its own beside the main one, though both use the same clip; hence
  // two sources below. Pause and stop act on both.
  source->play_one_shot(clip, 0.5f);
  device->update(*world);
  ASSERT_EQ(device->sources().size(), 2u);
  for (const auto& s : device->sources()) EXPECT_TRUE(s.playing);
  EXPECT_GT(loudness(), 0.05f);

  source->pause();
  device->update(*world);
  for (const auto& s : device->sources()) EXPECT_FALSE(s.playing);
  source->unpause();
  source->stop();
  device->update(*world);
  EXPECT_TRUE(device->sources().empty());
  EXPECT_LT(loudness(), 1e-4f);
}

TEST_F(Speakers, GainPitchAndLoopFollowTheSourceAndTheTimeScale) {
  struct Case {
    const char* name;
    float volume, pitch, time_scale;
    bool loop, mute;
    float gain, heard_pitch;
    bool playing;
  };
  // Gain is the volume held to at most 1, or 0 when muted. Pitch is the source's pitch times the
  // time scale: 2 at a scale of 0.5 is heard as 1. A muted voice keeps running, while a time scale
  // of 0 stops it, so that row's heard pitch is never compared.
  const Case cases[] = {
      {"plain", 1, 1, 1, false, false, 1, 1, true},
      {"half volume, looping", 0.5f, 1, 1, true, false, 0.5f, 1, true},
      {"volume above 1 is clamped", 3, 1, 1, false, false, 1, 1, true},
      {"muted still plays", 1, 1, 1, false, true, 0, 1, true},
      {"pitch times time scale", 1, 2, 0.5f, false, false, 1, 1, true},
      {"slow motion", 1, 1, 0.25f, false, false, 1, 0.25f, true},
      {"time scale 0 holds it", 1, 1, 0, false, false, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source->volume = c.volume;
    source->pitch = c.pitch;
    source->loop = c.loop;
    source->mute = c.mute;
    world->time().time_scale = c.time_scale;
    // Playing again restarts the source's main voice and adds no second one, so there is a single
    // source in every row.
    source->play();
    const auto s = only_source();
    EXPECT_FLOAT_EQ(s.gain, c.gain);
    if (c.playing) {
      EXPECT_FLOAT_EQ(s.pitch, c.heard_pitch);
    }
    EXPECT_EQ(s.looping, c.loop);
    EXPECT_EQ(s.playing, c.playing);
    EXPECT_FALSE(s.positional);
  }
  // A one-shot never loops, even on a looping source.
  source->stop();
  source->loop = true;
  world->time().time_scale = 1;
  // The stop above cleared the table's last voice, so the one-shot is the only source left. The
  // last row left volume at 1, which makes the gain the one-shot's own 0.5.
  source->play_one_shot(clip, 0.5f);
  const auto shot = only_source();
  EXPECT_FALSE(shot.looping);
  EXPECT_FLOAT_EQ(shot.gain, 0.5f);
}

TEST_F(Speakers, TheGlobalVolumeIsTheListenersGain) {
  source->play();
  const float full = loudness();
  // The mixer's volume goes to the listener and the source keeps its gain of 1. The two multiply
  // in the output, so the measured level halves without the factor being applied twice.
  world->service<engine::AudioMixer>().set_global_volume(0.5f);
  const float half = loudness();
  EXPECT_FLOAT_EQ(device->listener_gain(), 0.5f);
  EXPECT_FLOAT_EQ(only_source().gain, 1);
  EXPECT_NEAR(half / full, 0.5f, 0.02f);
}

TEST_F(Speakers, APositionalSourceFadesWithDistanceAndAFlatOneDoesNot) {
  // Several readings follow, each using 0.15 s of a one-second tone; looping keeps the clip's end
  // from passing for a fade.
  source->loop = true;
  source->min_distance = 1;
  source->max_distance = 500;
  // The listener stays at the origin, so z is the distance. loudness() updates the device, which
  // picks up the new position before it renders.
  auto at = [&](float z) {
    source->transform().set_position({0, 0, z});
    return loudness();
  };
  source->spatial_blend = 1;
  source->play();
  EXPECT_TRUE(only_source().positional);
  const float near = at(1), far = at(10), farther = at(1000);
  // The gain is the min distance over the distance, with the distance held between min and max:
  // 1/10 at 10, and at 1000 the distance counts as 500, giving 1/500.
  EXPECT_NEAR(far / near, 0.1f, 0.01f);  // inverse distance from min distance 1
  EXPECT_NEAR(farther / near, 1.0f / 500, 0.001f);  // no further fall past max distance

  source->spatial_blend = 0.5f;  // anything below 1 is flat
  EXPECT_FALSE(only_source().positional);
  // The two calls may run in either order; each sets its own position first, so the ratio is the
  // same.
  EXPECT_NEAR(at(1000) / at(1), 1.0f, 0.01f);
}

TEST_F(Speakers, AClipWithoutAFileLogsOnceAndPlaysSilence) {
  source->clip = std::make_shared<engine::AudioClip>("nowhere", 1.0f, "missing/nowhere.wav");
  source->play();
  source->play_one_shot(source->clip);
  device->update(*world);
  // Two voices over two updates make four chances to complain about the same clip, yet one line is
  // expected. The voices still exist as sources, with a gain of 0.
  device->update(*world);
  int lines = 0;
  for (const auto& line : world->log().lines())
    if (line.text.find("\"nowhere\"") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1);
  for (const auto& s : device->sources()) EXPECT_FLOAT_EQ(s.gain, 0);
  EXPECT_LT(loudness(), 1e-6f);
}

// ---- the game's clips ----

std::filesystem::path data() { return content::data_dir(); }

TEST(SoundClips, EveryFileInDataSoundsLoadsAsAShortClip) {
  // Counted because an empty folder would pass the loop without a check.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(data() / "sounds")) {
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    EXPECT_EQ(entry.path().extension(), ".wav");
    std::string error;
    const auto clip = load_clip_file(entry.path(), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_GT(clip->seconds(), 0.01f);
    EXPECT_LE(clip->seconds(), 10.0f);
  }
  EXPECT_GT(files, 0);
  std::string error;
  EXPECT_FALSE(load_clip_file(data() / "scenes" / "menu.json", error));  // not a WAV: refused, said why
  EXPECT_NE(error.find("menu.json"), std::string::npos);
}

TEST(SoundClips, EveryClipTheScenesAndCutscenesNameHasAFile) {
  engine::World world;
  world.log().set_echo(false);
  content::install(world);
  std::set<std::string> named;
  // The factory notes each clip name that a scene asks for and returns a clip without a file, so
  // nothing has to exist yet. It must be in place before the scenes load, or their names would go
  // unseen.
  world.set_asset_factory(typeid(engine::AudioClip), [&](std::string_view name) {
    named.insert(std::string(name));
    return std::make_shared<engine::AudioClip>(std::string(name));
  });
  for (int scene : {0, 1}) ASSERT_TRUE(world.scenes().load_now(scene));
  // Timelines name their clips as cues.
  for (const auto& entry : std::filesystem::directory_iterator(data() / "cutscenes")) {
    const nlohmann::json timeline = platform::parse_json_or_discarded(test::read_file(entry.path()));
    // A lambda that calls itself needs a declared type, hence std::function. It goes through
    // objects and arrays at any depth and takes each "clip" whose value is a string; other values
    // under that key are only walked into.
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
      if (j.is_object()) {
        auto clip = j.find("clip");
        if (clip != j.end() && clip->is_string()) named.insert(clip->get<std::string>());
        for (const auto& [key, value] : j.items()) walk(value);
      } else if (j.is_array()) {
        for (const auto& value : j) walk(value);
      }
    };
    walk(timeline);
  }
  // Guards against a walk or a factory that catches nothing, which would leave the loop below with
  // no names to test.
  EXPECT_GE(named.size(), 6u);
  for (const std::string& name : named) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::filesystem::exists(data() / "sounds" / (name + ".wav")));
  }
  // Registering the folder gives each clip its file and its length.
  EXPECT_TRUE(register_clip_files(world, data() / "sounds").empty());
  // The clip is asked for by bare name after registration, so both its length of 4 seconds and its
  // file path come from the registered file.
  const auto music = world.asset<engine::AudioClip>("menu_music");
  EXPECT_NEAR(music->length, 4.0f, 0.01f);
  EXPECT_FALSE(music->file.empty());
}

}  // namespace
