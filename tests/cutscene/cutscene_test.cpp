// The cutscene sequencer: camera interpolation, play, pause, skip and
// advance in scaled game time, looping, object events, captions and sound
// cues, and timeline files with errors.
#include "platform/cutscene/cutscene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/cutscene/cutscene_types.h"
#include "platform/engine/engine.h"

namespace {

using cutscene::Cutscene;

// A 10 s timeline: the camera goes from x = 0 to x = 10 between 0 s and
// 10 s, the prop appears at 2 s and goes at 8 s, one caption from 1 s to
// 4 s, a sound cue at 0 s and one at 5 s.
constexpr const char* kTimeline = R"({
  "duration": 10, "speed": 1,
  "camera": {"interpolation": "linear", "keys": [
    {"time": 0, "position": [0, 0, 0], "rotation": [0, 0, 0]},
    {"time": 10, "position": [10, 0, 0], "rotation": [0, 90, 0]}]},
  "objects": [{"time": 8, "object": "Prop", "shown": false}, {"time": 2, "object": "Prop", "shown": true}],
  "captions": [{"time": 1, "until": 4, "text": "Hello"}],
  "sounds": [{"time": 0, "clip": "start"}, {"time": 5, "clip": "middle", "volume": 0.5}]
})";

// Holds a world with a camera, a prop and a player object whose Cutscene drives them. Tests call
// play(), move time on with run() or advance(), then read the state back from the scene objects.
// The world owns the objects; the pointers are only borrowed from it.
class Sequencer : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::register_engine_types();
    cutscene::register_cutscene_types();
    world.log().set_echo(false);
    engine::add_engine_asset_factories(world);
    camera = &world.create_object("Camera");
    prop = &world.create_object("Prop");
    // Starts hidden, so that the prop being active later proves that the event at 2 s was applied.
    prop->set_active(false);
    engine::GameObject& holder = world.create_object("Player");
    label = &holder.add_component<engine::Text>();
    source = &holder.add_component<engine::AudioSource>();
    player = &holder.add_component<Cutscene>();
    player->camera.reset(&camera->transform());
    player->caption.reset(label);
    player->audio.reset(source);
    use(kTimeline);
  }

  // Parses the text and gives the player a new timeline. The two flags replace whatever the file
  // says about skipping and looping. A failed ASSERT leaves only this helper, not the test that
  // called it. Tests that want another timeline call this before play().
  void use(const std::string& text, bool skippable = true, bool loop = false) {
    std::string error;
    auto t = cutscene::parse_timeline_text(text, "test.json", error);
    ASSERT_TRUE(t) << error;
    t->skippable = skippable;
    t->loop = loop;
    player->timeline = std::make_shared<cutscene::Timeline>(std::move(*t));
  }
  // Frames of 0.1 s of unscaled time.
  void run(double seconds) {
    // Adding 0.5 rounds to the nearest frame, so a product that falls a hair below a whole number
    // does not lose one: run(4.9) gives 49 frames, run(0.2) gives 2.
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) world.step(0.1f);
  }
  float camera_x() const { return camera->transform().position().x; }
  // Lists the clips in the order of the mixer's journal. Nothing here clears it, so each check
  // names all the sounds since the test began, not just the new ones.
  std::vector<std::string> sounds() {
    std::vector<std::string> out;
    for (const auto& s : world.service<engine::AudioMixer>().journal()) out.push_back(s.clip);
    return out;
  }

  engine::World world;
  engine::GameObject* camera = nullptr;
  engine::GameObject* prop = nullptr;
  engine::Text* label = nullptr;
  engine::AudioSource* source = nullptr;
  Cutscene* player = nullptr;
};

// Running time goes 1.5, then stays there at scale 0, then 3.5 as one second at scale 2 counts
// double, then 5.5. The last five seconds would reach 10.5 but stop at the duration, which is why
// 10 is compared exactly and the earlier sums of 0.1 s frames with a tolerance.
TEST_F(Sequencer, PlaysInScaledGameTimeAtItsSpeed) {
  player->play();
  EXPECT_EQ(sounds(), std::vector<std::string>{"start"});  // the cue at 0 s sounds on play
  run(1.5);
  EXPECT_NEAR(player->running_time(), 1.5f, 1e-4);
  EXPECT_EQ(label->text, "Hello");
  EXPECT_FALSE(prop->active_self());
  world.time().time_scale = 0;  // frozen with game time
  run(1);
  EXPECT_NEAR(player->running_time(), 1.5f, 1e-4);
  world.time().time_scale = 2;
  run(1);
  EXPECT_NEAR(player->running_time(), 3.5f, 1e-4);
  EXPECT_TRUE(prop->active_self());
  // The camera covers 10 units in 10 s, so its x equals the running time.
  EXPECT_NEAR(camera_x(), 3.5f, 1e-3);
  world.time().time_scale = 1;
  run(2);
  EXPECT_EQ(label->text, "");  // the caption ended at 4 s
  EXPECT_EQ(sounds(), (std::vector<std::string>{"start", "middle"}));
  run(5);
  EXPECT_EQ(player->state(), Cutscene::State::stopped);  // the end stops it
  EXPECT_EQ(player->running_time(), 10.0f);
  EXPECT_FALSE(prop->active_self());
  EXPECT_FLOAT_EQ(camera_x(), 10.0f);
}

TEST_F(Sequencer, TwiceTheSpeedEndsInHalfTheTime) {
  // Replaces the 10 characters of "speed": 1, quotes included. At speed 2, 4.9 s of frames reach
  // 9.8 and the cutscene still plays; 0.2 s more would make 10.2, past the end.
  use(std::string(kTimeline).replace(std::string(kTimeline).find("\"speed\": 1"), 10, "\"speed\": 2"));
  player->play();
  run(4.9);
  EXPECT_EQ(player->state(), Cutscene::State::playing);
  run(0.2);
  EXPECT_EQ(player->state(), Cutscene::State::stopped);
}

TEST_F(Sequencer, PauseHoldsAndPlayResumesWhereItStopped) {
  player->play();
  run(3);
  player->pause();
  run(2);
  EXPECT_EQ(player->state(), Cutscene::State::paused);
  EXPECT_NEAR(player->running_time(), 3.0f, 1e-4);
  player->play();
  run(1);
  EXPECT_NEAR(player->running_time(), 4.0f, 1e-4);
  EXPECT_EQ(sounds(), std::vector<std::string>{"start"});  // resuming does not sound the start again
  // A second pause must not act as a toggle: one play() is enough to resume after two pauses.
  player->pause();
  player->pause();
  player->play();
  EXPECT_EQ(player->state(), Cutscene::State::playing);
}

TEST_F(Sequencer, PlayAfterTheEndStartsOver) {
  player->play();
  run(11);
  ASSERT_EQ(player->state(), Cutscene::State::stopped);
  // No frame runs after this call, so the checks below show that play() itself rewinds the time,
  // puts the camera on its first pose and sounds the cue at 0 s.
  player->play();
  EXPECT_EQ(player->running_time(), 0.0f);
  EXPECT_FLOAT_EQ(camera_x(), 0.0f);
  EXPECT_EQ(sounds(), (std::vector<std::string>{"start", "middle", "start"}));
}

TEST_F(Sequencer, SkipJumpsToTheEndWithoutTheSoundsItPasses) {
  player->play();
  run(1);
  player->pause();
  // Skipping works from a pause too. The events it passes must take effect in order of time: the
  // timeline lists the hiding at 8 s before the showing at 2 s, and in file order the prop would
  // end up shown.
  player->skip();
  EXPECT_EQ(player->state(), Cutscene::State::stopped);
  EXPECT_EQ(player->running_time(), 10.0f);
  EXPECT_FLOAT_EQ(camera_x(), 10.0f);
  EXPECT_FALSE(prop->active_self());  // shown at 2 s and hidden at 8 s on the way
  EXPECT_EQ(label->text, "");
  EXPECT_EQ(sounds(), std::vector<std::string>{"start"});
}

TEST_F(Sequencer, ACutsceneNotSkippableIgnoresSkip) {
  use(kTimeline, /*skippable=*/false);
  player->play();
  run(2.5);
  player->pause();
  // The ignored skip leaves everything as it was: still paused at 2.5 s, with the prop shown since
  // 2 s.
  player->skip();
  EXPECT_EQ(player->state(), Cutscene::State::paused);
  EXPECT_NEAR(player->running_time(), 2.5f, 1e-4);
  EXPECT_TRUE(prop->active_self());
}

TEST_F(Sequencer, AdvanceMovesByTheStepTimesTheSpeed) {
  player->advance(3);  // stopped: nothing to move
  EXPECT_EQ(player->running_time(), 0.0f);
  player->play();
  run(1);
  // From 1 s to 7 s in one call, at speed 1. The prop's event at 2 s is applied on the way, but
  // the cue at 5 s is not sounded: advance() brings the scene up to date without playing what it
  // passes.
  player->advance(6);
  EXPECT_NEAR(player->running_time(), 7.0f, 1e-4);
  EXPECT_TRUE(prop->active_self());
  EXPECT_NEAR(camera_x(), 7.0f, 1e-3);
  EXPECT_EQ(sounds(), std::vector<std::string>{"start"});  // the cue at 5 s was jumped over
  player->pause();
  // From 7 s to 8 s, where the prop's hiding is due. Object events therefore apply during a pause
  // as well.
  player->advance(1);
  EXPECT_EQ(player->state(), Cutscene::State::paused);  // a paused cutscene moves but stays paused
  EXPECT_NEAR(player->running_time(), 8.0f, 1e-4);
  EXPECT_FALSE(prop->active_self());
  // 8 s plus 6 s would be 14 s; the time is held at the duration, and the paused cutscene becomes
  // stopped.
  player->advance(6);  // past the end
  EXPECT_EQ(player->state(), Cutscene::State::stopped);
  EXPECT_EQ(player->running_time(), 10.0f);
}

TEST_F(Sequencer, ALoopingCutsceneStartsOverAtItsEnd) {
  use(kTimeline, true, /*loop=*/true);
  player->play();
  run(9);
  // 9 s plus 2 s is 11 s, which is 1 s into the second round. The time past the end carries over
  // and is not dropped.
  run(2);  // through the end: the round starts over with its time-0 events
  EXPECT_EQ(player->state(), Cutscene::State::playing);
  EXPECT_NEAR(player->running_time(), 1.0f, 1e-3);
  EXPECT_FALSE(prop->active_self());
  EXPECT_EQ(sounds(), (std::vector<std::string>{"start", "middle", "start"}));
  // 1 s plus 25 s is 26 s; taking off two rounds of 10 s leaves 6 s, between the prop's showing
  // and its hiding. The journal gains nothing from this call, as the count at the end confirms.
  player->advance(25);  // two and a half rounds
  EXPECT_EQ(player->state(), Cutscene::State::playing);
  EXPECT_NEAR(player->running_time(), 6.0f, 1e-3);
  EXPECT_TRUE(prop->active_self());
  // From 6 s this passes three ends and stops at 6 s again, with the start cue and the middle cue
  // sounding three times each. These six join the three from before the advance.
  run(30);  // three rounds frame by frame: each sounds its two cues
  EXPECT_EQ(sounds().size(), 3u + 6u);
}

TEST_F(Sequencer, OneStepOfManyRoundsSoundsTheFirstRoundOnly) {
  use(kTimeline, true, /*loop=*/true);
  player->play();
  run(9);
  // 9 s plus 30.5 s is 39.5 s, so the round reached stands at 9.5 s. The single step adds one
  // "start" to the journal and neither the middle cue nor the starts of later rounds, so a long
  // frame does not set off a burst of sounds.
  world.step(30.5f);  // one frame through three ends
  EXPECT_EQ(player->state(), Cutscene::State::playing);
  EXPECT_NEAR(player->running_time(), 9.5f, 1e-3);
  EXPECT_EQ(sounds(), (std::vector<std::string>{"start", "middle", "start"}));
}

TEST_F(Sequencer, AHiddenPlayerDoesNotAdvance) {
  player->play();
  run(1);
  // The component gets no time while its object is inactive, so the two seconds of frames leave
  // the running time at 1 s.
  player->game_object().set_active(false);
  run(2);
  player->game_object().set_active(true);
  EXPECT_NEAR(player->running_time(), 1.0f, 1e-4);
}

TEST_F(Sequencer, AnObjectThatIsNotThereIsReportedOnce) {
  // The file's second event comes first in time; the report names its place in the file.
  use(R"({"duration": 4, "objects": [{"time": 2, "object": "Prop", "shown": false},
                                     {"time": 1, "object": "Nowhere", "shown": true}]})",
      true, true);
  // The 4 s timeline loops, so nine seconds pass the event for the absent object at 1 s and again
  // at 5 s. A report on each pass would give more than one line.
  player->play();
  run(9);
  int reports = 0;
  // Each comparison adds 0 or 1, which counts the matching lines; a plain search of the log could
  // not tell one report from several.
  for (const auto& l : world.log().lines())
    reports += l.text.find("objects[1].object: no object named \"Nowhere\"") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

// `name` becomes the test's suffix, so it has to be unique and made of letters and digits.
// `interpolation` is set on the whole track, and `x` is the camera position expected at `time`.
struct PoseCase {
  const char* name;
  const char* interpolation;
  float time;
  float x;
};

class CameraKeys : public Sequencer, public ::testing::WithParamInterface<PoseCase> {};

// Asks the parsed timeline for the pose directly, without playing it. The keys put x at 0, 4, 8
// and 0 at 2, 6, 8 and 9 s, and the third key sets its own interpolation.
TEST_P(CameraKeys, FollowTheirInterpolation) {
  const PoseCase c = GetParam();
  std::string error;
  auto t = cutscene::parse_timeline_text(
      std::string(R"({"duration": 10, "camera": {"interpolation": ")") + c.interpolation + R"(", "keys": [
      {"time": 2, "position": [0, 0, 0], "rotation": [0, 0, 0]},
      {"time": 6, "position": [4, 0, 0], "rotation": [0, 90, 0]},
      {"time": 8, "position": [8, 0, 0], "rotation": [0, 90, 0], "interpolation": "step"},
      {"time": 9, "position": [0, 0, 0], "rotation": [0, 0, 0]}]}})",
      "keys.json", error);
  ASSERT_TRUE(t) << error;
  auto pose = t->camera_at(c.time);
  ASSERT_TRUE(pose);
  EXPECT_NEAR(pose->position.x, c.x, 1e-4);
}

// At 3 s the camera is a quarter of the way from 2 s to 6 s: linear gives 4 * 0.25 = 1, smooth
// gives 0.25 * 0.25 * (3 - 2 * 0.25) = 0.15625 of the way, or 0.625. At 8.5 s the key's own "step"
// holds x at 8 on a linear track. Outside the keys the nearest one holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraKeys,
    ::testing::Values(PoseCase{"HeldBeforeTheFirstKey", "linear", 0, 0}, PoseCase{"LinearHalfway", "linear", 4, 2},
                      PoseCase{"LinearQuarter", "linear", 3, 1}, PoseCase{"SmoothHalfway", "smooth", 4, 2},
                      PoseCase{"SmoothQuarterEasesIn", "smooth", 3, 4 * 0.15625f},
                      PoseCase{"StepHoldsTheKeyBefore", "step", 5.9f, 0}, PoseCase{"OnAKey", "smooth", 6, 4},
                      PoseCase{"AKeyOverridesTheTrack", "linear", 8.5f, 8},
                      PoseCase{"HeldAfterTheLastKey", "linear", 10, 0}),
    [](const ::testing::TestParamInfo<PoseCase>& info) { return std::string(info.param.name); });

// Halfway through a quarter turn the angle is 45 degrees. The track names no interpolation, so
// this also shows that the default is not "step", which would still give 0.
TEST(CameraRotation, TurnsAlongTheShortWayBetweenKeys) {
  std::string error;
  auto t = cutscene::parse_timeline_text(R"({"duration": 2, "camera": {"keys": [
      {"time": 0, "position": [0, 0, 0], "rotation": [0, 0, 0]},
      {"time": 2, "position": [0, 0, 0], "rotation": [0, 90, 0]}]}})",
                                         "turn.json", error);
  ASSERT_TRUE(t) << error;
  EXPECT_NEAR(t->camera_at(1)->rotation.to_euler().y, 45.0f, 1e-3);
}

// `error` is the complete message, not a part of it, so a change to any wording shows up here.
struct BadCase {
  const char* name;
  const char* text;
  const char* error;
};

class BadTimeline : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadTimeline, IsRefusedWithThePlaceNamed) {
  const BadCase c = GetParam();
  std::string error;
  EXPECT_FALSE(cutscene::parse_timeline_text(c.text, "bad.json", error));
  EXPECT_EQ(error, c.error);
}

// BadInterpolation also has an empty key list, so its message shows that the interpolation is
// checked first. KeysOutOfOrder uses two equal times: keys must strictly increase, and no two
// share a moment. LoopNotAFlag shows that 1 does not pass for true. The text in NotJson after the
// position comes from the JSON parser.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTimeline,
    ::testing::Values(
        BadCase{"NotJson", "{",
                "bad.json: line 1, column 2: syntax error while parsing object key - unexpected end of input; expected "
                "string literal"},
        BadCase{"NotAnObject", "[]", "bad.json: expected an object with \"duration\", found a list"},
        BadCase{"NoDuration", "{}", "bad.json: no \"duration\""},
        BadCase{"ZeroDuration", R"({"duration": 0})", "bad.json: duration: expected a number above 0, found 0"},
        BadCase{"UnknownKey", R"({"duration": 1, "lenght": 2})", "bad.json: lenght: unknown key"},
        BadCase{"NegativeSpeed", R"({"duration": 1, "speed": -1})",
                "bad.json: speed: expected a number above 0, found -1"},
        BadCase{"LoopNotAFlag", R"({"duration": 1, "loop": 1})",
                "bad.json: loop: expected true or false, found an integer"},
        BadCase{"NoKeys", R"({"duration": 1, "camera": {"keys": []}})",
                "bad.json: camera.keys: expected a list of at least one key, found a list"},
        BadCase{"BadInterpolation", R"({"duration": 1, "camera": {"interpolation": "cubic", "keys": []}})",
                "bad.json: camera.interpolation: expected step, linear or smooth, found \"cubic\""},
        BadCase{"KeyPastTheEnd",
                R"({"duration": 1, "camera": {"keys": [{"time": 2, "position": [0,0,0], "rotation": [0,0,0]}]}})",
                "bad.json: camera.keys[0].time: expected a time from 0 to the duration (1), found 2"},
        BadCase{"KeysOutOfOrder", R"({"duration": 5, "camera": {"keys": [
                  {"time": 2, "position": [0,0,0], "rotation": [0,0,0]},
                  {"time": 2, "position": [0,0,0], "rotation": [0,0,0]}]}})",
                "bad.json: camera.keys[1].time: expected a time after the key before (2)"},
        BadCase{"KeyWithoutRotation", R"({"duration": 5, "camera": {"keys": [{"time": 0, "position": [0,0,0]}]}})",
                "bad.json: camera.keys[0]: no \"rotation\""},
        BadCase{"PositionNotAVector",
                R"({"duration": 5, "camera": {"keys": [{"time": 0, "position": [0,0], "rotation": [0,0,0]}]}})",
                "bad.json: camera.keys[0].position: expected [x, y, z], found a list"},
        BadCase{"EventWithoutObject", R"({"duration": 5, "objects": [{"time": 1, "shown": true}]})",
                "bad.json: objects[0]: no \"object\""},
        BadCase{"EventNotAnObject", R"({"duration": 5, "objects": [3]})",
                "bad.json: objects[0]: expected an object, found an integer"},
        BadCase{"CaptionEndsBeforeItStarts", R"({"duration": 5, "captions": [{"time": 3, "until": 2, "text": "x"}]})",
                "bad.json: captions[0].until: expected a time after its start (3)"},
        BadCase{"SoundTooLoud", R"({"duration": 5, "sounds": [{"time": 1, "clip": "a", "volume": 2}]})",
                "bad.json: sounds[0].volume: expected a volume from 0 to 1, found 2"},
        BadCase{"SoundWithoutClip", R"({"duration": 5, "sounds": [{"time": 1, "clip": ""}]})",
                "bad.json: sounds[0].clip: expected a non-empty string, found a string"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(TimelineFile, TooDeepADocumentIsRefused) {
  std::string error;
  // The brackets are balanced, so the text is valid JSON and only its depth of 200 can be the
  // reason for the refusal.
  EXPECT_FALSE(cutscene::parse_timeline_text(std::string(200, '[') + std::string(200, ']'), "deep.json", error));
  EXPECT_EQ(error, "deep.json: nested more than 128 levels deep");
}

TEST(TimelineFile, OnlyARegularFileOfBoundedSizeIsRead) {
  // The process id keeps test processes running side by side out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("longshot_timeline_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string error;
  EXPECT_FALSE(cutscene::load_timeline_file(dir / "missing.json", error));
  EXPECT_EQ(error, (dir / "missing.json").string() + ": no such file");
  EXPECT_FALSE(cutscene::load_timeline_file(dir, error));  // a folder
  {
    // The filler alone is as long as the limit, so the JSON around it takes the file just over.
    // The block closes the stream, which puts the whole text on disk before the file is loaded.
    std::ofstream big(dir / "big.json");
    big << "{\"duration\": 1, \"comment\": \"" << std::string(cutscene::kMaxTimelineBytes, 'x') << "\"}";
  }
  EXPECT_FALSE(cutscene::load_timeline_file(dir / "big.json", error));
  EXPECT_EQ(error, (dir / "big.json").string() + ": is larger than the limit of 1 MiB for this file");
  // The checks above are all EXPECT, so a failed one still lets the test get here and remove its
  // folder.
  std::filesystem::remove_all(dir);
}

// The factory reads a named timeline once; a bad name or file is logged and
// gives no asset, so the scene that names it fails to load.
TEST(TimelineFile, TheFactoryReadsTheShippedTimelinesAndRefusesOthers) {
  engine::World world;
  world.log().set_echo(false);
  const auto folder = std::filesystem::path(LONGSHOT_SOURCE_DIR) / "data" / "cutscenes";
  cutscene::add_timeline_factory(world, folder);
  // Takes the names from the folder itself, so a timeline added there is tested with no change
  // here. An asset's name is its file name without the extension.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().stem().string();
    // The part after the check is evaluated only when it fails, so back() is not called on a log
    // that may be empty while everything loads.
    EXPECT_TRUE(world.asset<cutscene::Timeline>(name)) << name << "\n" << world.log().lines().back().text;
  }
  // The name leads out of the cutscenes folder, so it must give no asset, whether or not a file is
  // there.
  EXPECT_FALSE(world.asset<cutscene::Timeline>("../scenes/menu"));
  EXPECT_FALSE(world.asset<cutscene::Timeline>("no_such_cutscene"));
  EXPECT_TRUE(
      world.log().contains("Timeline not loaded: " + (folder / "no_such_cutscene.json").string() + ": no such file"));
}

}  // namespace
