// Recording a session and playing it back: the same file replays to the
// same hashes, a changed file says where it diverges, and a broken file is
// refused with the line at fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/replay.h"
#include "support/headless_game.h"
#include "support/temp_folder.h"
#include "support/text_file.h"

namespace {

namespace fs = std::filesystem;

using test::read_file;

using test::write_file;

// The recording's line of the tap on the main menu's play button.
std::string play_tap(const std::string& recording) {
  // The frame number before this text varies. The closing newline makes the path match in full,
  // not as the start of a longer one.
  const std::string tap = " console click Canvas/MainMenu/PlayButton\n";
  const std::size_t at = recording.find(tap);
  // Returns text that the recording does not contain, so the caller's own search fails and names
  // the case. An empty string would be found at 0 and change nothing.
  if (at == std::string::npos) return tap;
  // If no newline comes before the match, rfind gives npos, and adding 1 wraps it to 0, the start
  // of the text. The returned line includes its newline, so removing it leaves no blank line
  // behind.
  const std::size_t start = recording.rfind('\n', at) + 1;
  return recording.substr(start, at + tap.size() - start);
}

using GameRun = test::HeadlessRun;

class ReplayTest : public test::TempFolderTest {
 protected:
  // The runs of one test share this profile folder, so a later run starts from the preferences an
  // earlier one saved.
  app::RunOptions options() const { return test::headless_options(dir / "profile"); }

  static GameRun run(const app::RunOptions& o, const std::string& script = {}) { return test::run_headless(o, script); }

  GameRun replay(const fs::path& file) const {
    app::RunOptions o = options();
    o.replay = file;
    return run(o);
  }

  // Records a console script typed on standard input.
  fs::path record_script(const std::string& script, int hash_every = 10) const {
    // A script named "-" is read from standard input, which run supplies as its second argument.
    // The file name is fixed, so a second recording in the same test replaces the first.
    app::RunOptions o = options();
    o.script = "-";
    o.record = dir / "script.rec";
    o.hash_every = hash_every;
    const GameRun r = run(o, script);
    // Not an ASSERT, since gtest's fatal assertions return without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(r.code, app::exit_ok) << r.out << r.err;
    return *o.record;
  }
};

TEST_F(ReplayTest, RecordedAutoplayReplaysToTheSameHashesOnEveryRun) {
  app::RunOptions o = options();
  o.autoplay = true;
  o.until = 1;
  o.record = dir / "autoplay.rec";
  const GameRun played = run(o);
  EXPECT_EQ(played.code, app::exit_ok) << played.out;
  EXPECT_NE(played.out.find("mission 1: cleared"), std::string::npos) << played.out;
  EXPECT_NE(played.out.find("mission 1:"), std::string::npos) << played.out;
  const std::string text = read_file(*o.record);
  // The clicks made by autoplay are kept as console lines, so the replay below can repeat them
  // without autoplay being switched on.
  EXPECT_NE(text.find("console click Canvas/Claimpanel/ClaimButton"), std::string::npos) << text;
  EXPECT_NE(text.find("console click Canvas/LevelSelection/EntriesView/Entries/Mission1"), std::string::npos);

  const GameRun first = replay(*o.record);
  const GameRun second = replay(*o.record);
  EXPECT_EQ(first.code, app::exit_ok) << first.out << first.err;
  EXPECT_NE(first.out.find("replay: matches the recording"), std::string::npos) << first.out;
  // The whole output is compared, so anything that differs from run to run, such as a measured
  // time, would fail here if printed.
  EXPECT_EQ(first.out, second.out);
  // A replay leaves the player's profile as the recording left it.
  EXPECT_EQ(read_file(*o.record), text);
}

TEST_F(ReplayTest, InputsConsoleLinesAndTheStartingProfileAreRecorded) {
  // A profile with values of its own before the recording starts.
  {
    app::RunOptions o = options();
    o.script = "-";
    // A run of its own, finished before the recording starts, so these values can only reach the
    // recording through the saved profile.
    ASSERT_EQ(run(o, "pref set-int Cash 1234\npref set-float music 0.25\n").code, app::exit_ok);
  }
  // The frames commands set the stamps: the press is at 0, the axis at 0 + 3 = 3, the release and
  // the preference at 3 + 2 = 5, and the end at 6. Hashing every 2 frames gives lines for 2 and 6
  // among others.
  const fs::path file = record_script(
      "press Fire1\nframes 3\naxis \"Mouse X\" 0.5\naxis \"Mouse X\" 0.5\nframes 2\nrelease Fire1\n"
      "pref set-int Cash 7\n# a comment\necho not kept\nframes 1\n", 2);
  const std::string text = read_file(file);
  // Cash appears twice on purpose: 1234 as the starting value and 7 as a console line at frame 5.
  for (const char* line : {"pref int 1234 Cash\n", "pref float 0.25 music\n", "at 0 press Fire1\n",
                           "at 3 axis 0.5 Mouse X\n", "at 5 release Fire1\n", "at 5 console pref set-int Cash 7\n",
                           "hash 2 ", "hash 6 ", "end 6 "})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  // A repeated axis value is no new input, and output-only lines change nothing.
  EXPECT_EQ(text.find("at 3 axis 0.5 Mouse X\nat 3 axis"), std::string::npos) << text;
  EXPECT_EQ(text.find("echo"), std::string::npos) << text;

  const GameRun r = replay(file);
  EXPECT_EQ(r.code, app::exit_ok) << r.out << r.err;
}

TEST_F(ReplayTest, AChangedRecordingSaysWhereItDiverges) {
  app::RunOptions o = options();
  o.autoplay = true;
  o.until = 1;
  o.record = dir / "autoplay.rec";
  run(o);
  const std::string text = read_file(*o.record);

  // The first occurrence of from is replaced by to, and an empty to deletes it. Expected must
  // appear in the replay's standard output.
  struct Case {
    const char* name;
    std::string from, to;
    const char* expected;
  };
  // Hashes are 60 frames apart here, so a bad one at 600 leaves 540 as the last match. Without the
  // tap the run already differs at the first of them, frame 60.
  const Case cases[] = {
      {"a recorded hash changed", "hash 600 ", "hash 600 0", "replay: diverges at frame 600 (last matching hash at frame 540)"},
      {"the tap on play lost", play_tap(text), "", "replay: diverges at frame 60 "},
      {"another frame time", "dt 0.016666668\n", "dt 0.02\n", "replay: diverges"},
  };
  for (const Case& c : cases) {
    // A new copy for each case, so that changes do not add up.
    std::string changed = text;
    const std::size_t at = changed.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.name;
    // A changed hash keeps its length: one digit flipped.
    std::string to = c.to;
    // This value is a marker, not the replacement itself. The first digit becomes 1 if it was 0
    // and otherwise 0, because writing a fixed digit could leave the hash as it was.
    if (to == "hash 600 0") {
      const char digit = changed[at + c.from.size()];
      to = c.from + (digit == '0' ? '1' : '0');
      changed.replace(at, c.from.size() + 1, to);
    } else {
      changed.replace(at, c.from.size(), to);
    }
    write_file(dir / "changed.rec", changed);
    const GameRun r = replay(dir / "changed.rec");
    EXPECT_EQ(r.code, 1) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.name << "\n" << r.out;
  }
}

TEST_F(ReplayTest, ABrokenRecordingIsRefusedWithItsLine) {
  const std::string head = "longshot-replay 1\nseed 1\ndt 0.016666668\nscene 0\nheadless 1\nhash-every 60\n";
  struct Case {
    const char* name;
    std::string text;
    const char* expected;
  };
  // Most cases break one rule after a valid head. The end line needs a frame no earlier than the
  // last event and a full hash, for which 12 is too short.
  const Case cases[] = {
      {"empty", "", "line 1: not a longshot recording"},
      {"another file", "seed 1\n", "line 1: not a longshot recording"},
      {"cut short", head + "at 0 press Fire1\n", "no end line"},
      {"unknown event", head + "at 0 jump\nend 1 0000000000000000\n", "line 7: unknown event jump"},
      {"out of order", head + "at 5 press A\nat 4 press B\nend 9 0000000000000000\n", "line 8: events out of frame order"},
      {"event after the end", head + "at 5 press A\nend 4 0000000000000000\n", "an event after the end frame"},
      {"bad hash", head + "end 4 12\n", "line 7: bad end line"},
      {"bad frame time", "longshot-replay 1\ndt 0\nend 1 0000000000000000\n", "line 2: bad frame time"},
      {"no scene of this build", "longshot-replay 1\nscene 99\nend 1 0000000000000000\n", "scene 99"},
  };
  for (const Case& c : cases) {
    write_file(dir / "broken.rec", c.text);
    const GameRun r = replay(dir / "broken.rec");
    EXPECT_EQ(r.code, app::exit_failed) << c.name;
    // A refusal is reported on the error stream, unlike a divergence, which is part of the normal
    // output.
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.name << ": " << r.err;
  }
  const GameRun missing = replay(dir / "missing.rec");
  EXPECT_EQ(missing.code, app::exit_failed);
  EXPECT_NE(missing.err.find("cannot open the recording"), std::string::npos);
}

}  // namespace

namespace {

TEST(ReplayCommandLine, ARunHasOneSourceOfInput) {
  struct Case {
    std::vector<const char*> args;
    const char* expected;  // nullptr: accepted
  };
  // Limits are tried from both sides: 0 is accepted for --hash-every and -1 is not, and 1000
  // attempts are accepted but 0 are not.
  const Case cases[] = {
      {{"--replay", "a.rec"}, nullptr},
      {{"--headless", "--autoplay", "--record", "a.rec", "--hash-every", "0"}, nullptr},
      {{"--replay", "a.rec", "--script", "-"}, "--replay: cannot be given with"},
      {{"--replay", "a.rec", "--record", "b.rec"}, "--replay: cannot be given with"},
      {{"--replay", "a.rec", "--autoplay"}, "--replay: cannot be given with"},
      {{"--autoplay", "--frames", "3"}, "--autoplay: cannot be given with"},
      {{"--hash-every", "-1"}, "--hash-every: expected a number of frames of 0 or more, got -1"},
      {{"--record"}, "--record: expected a file name, got nothing"},
      {{"--headless", "--autoplay", "--until", "1", "--attempts", "1000"}, nullptr},
      {{"--autoplay", "--until", "9"}, "--until: expected a mission from 1 to 8, got 9"},
      {{"--autoplay", "--attempts", "0"}, "--attempts: expected a number of attempts from 1 to 1000, got 0"},
      {{"--until", "3"}, "--until: needs --autoplay"},
      {{"--attempts", "3"}, "--attempts: needs --autoplay"},
  };
  for (const Case& c : cases) {
    // As in main, the first entry is the program's name and the options follow it.
    std::vector<const char*> argv{"longshot"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    const app::ParsedCommandLine parsed =
        app::parse_command_line(static_cast<int>(argv.size()), argv.data(), out, err);
    if (!c.expected) {
      EXPECT_TRUE(parsed.options) << c.args.front() << ": " << err.str();
      // EXPECT_TRUE does not stop the test on failure, so the options are checked again before
      // they are read. A replay is headless even when --headless is not given.
      if (parsed.options && parsed.options->replay) {
        EXPECT_TRUE(parsed.options->headless);
      }
    } else {
      // A refused command line yields no options at all, only the message in err.
      EXPECT_FALSE(parsed.options) << c.expected;
      EXPECT_NE(err.str().find(c.expected), std::string::npos) << err.str();
    }
  }
}

}  // namespace
