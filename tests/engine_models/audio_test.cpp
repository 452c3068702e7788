// Audio sources on game time, the journal of sounds started, and the
// global volume.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/fixture.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine_types.h"

using namespace engine;

namespace {

// A global object, so its constructor runs before the tests start and the types are registered by
// the time a fixture builds a world.
struct AudioTypes {
  AudioTypes() { register_engine_types(); }
} audio_types;

// A source on "Player/Gun" at (1, 2, 3), with a one-second clip.
struct AudioFixture : ::testing::Test {
  // Members are initialised in declaration order, so the world must stay first: the two references
  // below are looked up in it.
  std::unique_ptr<World> world = test::make_world([](World& w, Scene&) {
    GameObject& player = w.create_object("Player");
    GameObject& gun = w.create_object("Gun", &player.transform());
    gun.transform().set_position({1, 2, 3});
    auto& source = gun.add_component<AudioSource>();
    source.play_on_awake = false;
  });
  AudioSource& source = *world->find_component<AudioSource>();
  AudioMixer& mixer = world->service<AudioMixer>();
  AssetRef<AudioClip> click = std::make_shared<AudioClip>("click", 1.0f);
};

TEST_F(AudioFixture, OneShotsAreJournaledWithTheirSourceAndPlayOverEachOther) {
  world->run_seconds(0.5);
  source.volume = 0.8f;
  source.play_one_shot(click, 0.5f);
  source.play_one_shot(click);
  // An assertion that ends the test, because front() on an empty journal would be undefined.
  ASSERT_EQ(mixer.journal().size(), 2u);
  const SoundStart& s = mixer.journal().front();
  EXPECT_EQ(s.sequence, 1u);
  EXPECT_EQ(s.clip, "click");
  EXPECT_EQ(s.source, "Player/Gun");
  // Volume and scale are journaled separately, as 0.8 and 0.5, not as their product 0.4.
  EXPECT_FLOAT_EQ(s.volume, 0.8f);
  EXPECT_FLOAT_EQ(s.volume_scale, 0.5f);
  EXPECT_TRUE(s.one_shot);
  EXPECT_EQ(s.position, (Vector3{1, 2, 3}));
  EXPECT_NEAR(s.time, 0.5, 1e-6);
  EXPECT_EQ(mixer.voices().size(), 2u);
  // The argument is the last sequence number already seen: of starts 1 and 2, only 2 is returned.
  EXPECT_EQ(mixer.journal_since(1).size(), 1u);

  // Playing the clip itself does not cut the one-shots; stopping ends everything.
  source.clip = click;
  source.play();
  EXPECT_EQ(mixer.voices().size(), 3u);
  EXPECT_FALSE(mixer.journal().back().one_shot);
  source.stop();
  EXPECT_FALSE(source.is_playing());

  // No clip: nothing starts, and the log says why.
  source.play_one_shot(nullptr);
  // The count stays at three: two one-shots and one play().
  EXPECT_EQ(mixer.sounds_started(), 3u);
  EXPECT_TRUE(world->log().contains("AudioSource on Player/Gun: play_one_shot was given no clip"));
}

struct PlayingCase {
  const char* what;
  float pitch;
  bool loop;
  bool one_shot;
  float time_scale;
  double seconds;  // real seconds run after the start
  bool playing;
};

TEST_F(AudioFixture, ASoundPlaysForItsLengthInGameTimeScaledByPitch) {
  // A clip lasts its length divided by pitch and time scale, in real seconds. At pitch 0.5 the
  // one-second clip takes 2 s, so it still plays at 1.5 and is over at 2.2; at time scale 2 it
  // takes 0.5 s, so it is over at 0.7.
  const PlayingCase cases[] = {
      {"half way", 1, false, false, 1, 0.5, true},
      {"past its end", 1, false, false, 1, 1.2, false},
      {"one-shot past its end", 1, false, true, 1, 1.2, false},
      {"half pitch lasts twice as long", 0.5f, false, false, 1, 1.5, true},
      {"half pitch, past its end", 0.5f, false, false, 1, 2.2, false},
      {"double time scale halves it", 1, false, false, 2, 0.7, false},
      {"looping runs on", 1, true, false, 1, 10, true},
      {"a one-shot never loops", 1, true, true, 1, 1.2, false},
      {"time scale 0 holds it", 1, false, false, 0, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one source, and some leave it playing. Without this stop an old voice could
    // make is_playing() true for the next case.
    source.stop();
    world->time().time_scale = 1;
    source.pitch = c.pitch;
    source.loop = c.loop;
    source.clip = click;
    if (c.one_shot) source.play_one_shot(click);
    else source.play();
    EXPECT_TRUE(source.is_playing());
    // Changed after the start, so a voice already running has to follow the new scale.
    world->time().time_scale = c.time_scale;
    world->run_seconds(c.seconds);
    EXPECT_EQ(source.is_playing(), c.playing);
  }
}

TEST_F(AudioFixture, HidingDisablingOrDestroyingTheSourceStopsIt) {
  source.clip = click;
  source.loop = true;
  source.play();
  source.game_object().set_active(false);
  EXPECT_FALSE(source.is_playing());
  EXPECT_TRUE(mixer.voices().empty());

  // A hidden source cannot start a sound; it says so once.
  source.play();
  source.play_one_shot(click);
  // The one start is the play() made before the object was hidden.
  EXPECT_EQ(mixer.sounds_started(), 1u);
  size_t warnings = 0;
  // Lines are counted because contains() could not tell one warning from two; both refused calls
  // together must leave a single line.
  for (const auto& line : world->log().lines())
    if (line.text == "AudioSource on Player/Gun cannot play while it is disabled or hidden") ++warnings;
  EXPECT_EQ(warnings, 1u);

  // Enabling a source that plays on awake starts its clip.
  source.game_object().set_active(true);
  // Disabled first, so that the later set_enabled(true) is a real change from off to on with
  // play_on_awake already set.
  source.set_enabled(false);
  source.play_on_awake = true;
  source.set_enabled(true);
  EXPECT_TRUE(source.is_playing());
  // The source goes with its object, so from here on only the mixer may be asked.
  world->destroy_immediate(source.game_object());
  EXPECT_TRUE(mixer.voices().empty());
}

TEST_F(AudioFixture, GlobalVolumeIsClampedAndScalesWhatIsHeard) {
  EXPECT_EQ(mixer.global_volume(), 1);
  mixer.set_global_volume(1.5f);
  EXPECT_EQ(mixer.global_volume(), 1);
  mixer.set_global_volume(-1);
  EXPECT_EQ(mixer.global_volume(), 0);
  mixer.set_global_volume(0.5f);
  // NaN fails both range comparisons and could slip through a plain clamp, so it is refused and
  // 0.5 stays.
  mixer.set_global_volume(std::nanf(""));
  EXPECT_EQ(mixer.global_volume(), 0.5f);
  EXPECT_TRUE(world->log().contains("Global volume not changed: the value is not a number"));

  source.volume = 0.8f;
  source.play_one_shot(click, 0.5f);
  const Voice& voice = mixer.voices().front();
  EXPECT_FLOAT_EQ(mixer.loudness(voice), 0.8f * 0.5f * 0.5f);
  source.mute = true;  // muted still plays, silently
  EXPECT_TRUE(source.is_playing());
  // The voice started before the mute, so loudness has to follow the source's present state, not a
  // value fixed at the start.
  EXPECT_EQ(mixer.loudness(voice), 0);
}

TEST_F(AudioFixture, JournalKeepsTheLatestStarts) {
  // Ten starts more than the journal holds push out sequences 1 to 10, which leaves 11 at the
  // front while the total still counts them.
  for (size_t i = 0; i < AudioMixer::kJournalLimit + 10; ++i) source.play_one_shot(click);
  EXPECT_EQ(mixer.journal().size(), AudioMixer::kJournalLimit);
  EXPECT_EQ(mixer.journal().front().sequence, 11u);
  EXPECT_EQ(mixer.sounds_started(), AudioMixer::kJournalLimit + 10);
}

}  // namespace
