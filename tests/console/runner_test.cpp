// The built `longshot` executable, run as a player or a script would run it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_folder.h"
#include "support/text_file.h"

namespace {

namespace fs = std::filesystem;

using test::read_file;

// Single quotes make the shell pass spaces and wildcards through as they are. The text must not
// hold a single quote itself, as that would end the quoting early.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

struct GameRun {
  // Stays -1 when the command could not be started or did not end by a normal exit, so it never
  // equals the 0 or 2 that the tests expect.
  int exit_code = -1;
  std::string out;
  std::string err;
};

// A fresh profile folder for each test, so runs never see each other's store.
class GameProcess : public test::TempFolderTest {
 protected:
  // Gives the path only and creates nothing. A test that needs a file in the profile before the
  // game runs has to create the folder first.
  fs::path profile() const { return dir / "profile"; }

  // Runs the game with these arguments (already shell-quoted where needed)
  // and standard input from `input` (empty: none).
  // `with_exe` false: `args` starts with the command itself.
  GameRun run(const std::string& args, const std::string& input = {}, bool with_exe = true) {
    const fs::path in = dir / "stdin.txt";
    const fs::path err = dir / "stderr.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // shell opens the file. Empty input leaves an empty file, and a game that reads it meets the
    // end at once instead of waiting on the terminal.
    std::ofstream(in) << input;
    // Standard output stays on the pipe while standard error goes to a file, so the tests can
    // check the two apart.
    const std::string command = (with_exe ? quoted(LONGSHOT_EXE) + " " : std::string()) + args + " <" +
                                quoted(in.string()) + " 2>" + quoted(err.string());
    GameRun result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    // Reads until the command closes its output; a command with more to say than the pipe holds
    // would otherwise block. Appending by count keeps zero bytes too.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
    // pclose waits for the command and returns a wait status, not the exit code, so the macros
    // have to unpack it. Standard error is read only afterwards, when the file is complete.
    const int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = read_file(err);
    return result;
  }

  // `more` goes in unquoted so that it can hold several options; the caller quotes the paths in
  // it. Each call within one test names the same profile, so a second run finds what the first one
  // left.
  std::string headless(const std::string& more) {
    return "--headless --quiet --profile " + quoted(profile().string()) + " " + more;
  }
};

TEST_F(GameProcess, AScriptFileGivesTheExpectedOutput) {
  const std::string scripts = CONSOLE_SCRIPTS_DIR;
  GameRun r = run(headless("--script " + quoted(scripts + "/e2e.txt")));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, read_file(scripts + "/e2e.expected"));
  EXPECT_TRUE(fs::exists(profile() / "longshot.log"));
}

// With --quiet the log file is the only place that says a damaged store
// was kept aside: it is attached before the store opens.
TEST_F(GameProcess, TheStoresMessagesAtOpenReachTheLogFile) {
  fs::create_directories(profile());
  // Plain text under the store's file name plays the damaged store. The run must still end with 0,
  // so the damage is reported but not fatal.
  std::ofstream(profile() / "prefs.db") << "not a database, just text";
  GameRun r = run(headless("--script -"), "quit\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string log = read_file(profile() / "longshot.log");
  EXPECT_NE(log.find("] [info] settings store: "), std::string::npos) << log;
  EXPECT_NE(log.find("kept it as"), std::string::npos) << log;
}

// Both runs share one profile, so the second can print 25 only if the first wrote it to disk. The
// reply also shows that the type, int, was kept.
TEST_F(GameProcess, TheProfileKeepsTheStoreBetweenRuns) {
  // No explicit save: the end of the run flushes the store as quitting does.
  EXPECT_EQ(run(headless("--script -"), "pref set-int Cash 25\n").out, "ok\n");
  EXPECT_EQ(run(headless("--script -"), "pref get Cash\n").out, "pref Cash = 25 int\n");
}

TEST_F(GameProcess, StrictEndsTheRunAtTheFirstError) {
  // The script asks for the scene twice, around the bad command. A single "scene = 0" in the
  // output proves that the third line never ran.
  GameRun r = run(headless("--strict --script -"), "scene\nbogus\nscene\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "scene = 0\nerror: unknown command bogus (help lists the commands)\n");
}

TEST_F(GameProcess, WithoutAScriptItRunsFramesAndPrintsASummary) {
  // Six frames of 0.5 s make 3 s of game time. 0.5 is exact in binary, so the sum prints as a
  // plain 3.
  GameRun r = run(headless("--frames 6 --dt 0.5"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "summary: scene = 0 frames = 6 time = 3\n");
}

TEST_F(GameProcess, WithoutAWindowFrontEndItSaysSoAndRunsHeadless) {
#ifdef LONGSHOT_WITH_FRONT
  GTEST_SKIP() << "this build has the window front end";
#endif
  // Spells out the options instead of using headless(), because --headless would ask for the very
  // mode that the game has to fall back to here.
  GameRun r = run("--quiet --profile " + quoted(profile().string()) + " --script -", "scene\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "scene = 0\n");
  EXPECT_NE(r.err.find("no window front end; running headless"), std::string::npos) << r.err;
}

TEST_F(GameProcess, HelpListsEveryOptionAndTheEnvironment) {
  GameRun r = run("--help");
  EXPECT_EQ(r.exit_code, 0);
  // The space after LONGSHOT_SCREENSHOT matters: without it the search would also be met by
  // LONGSHOT_SCREENSHOT_FRAME.
  for (const char* option : {"--headless", "--script", "--profile", "--seed", "--dt", "--scene", "--strict",
                             "--frames", "--quiet", "--screenshot", "--after", "--version", "--help",
                             "LONGSHOT_DATA_DIR", "LONGSHOT_SCREENSHOT ", "LONGSHOT_SCREENSHOT_FRAME",
                             "LONGSHOT_RENDER_SCALE"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(GameProcess, VersionPrintsTheProjectVersion) {
  GameRun r = run("--version");
  EXPECT_EQ(r.exit_code, 0);
  // rfind from position 0 can match only at the very start, so this is a prefix test. The number
  // itself is left open, and a new version does not break the test.
  EXPECT_EQ(r.out.rfind("longshot ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find('.'), std::string::npos) << r.out;
}

TEST_F(GameProcess, BadOptionsExitWithCode2AndAMessageInOneStyle) {
  struct Case {
    std::string args;     // after --headless --quiet --profile DIR, unless `whole`
    std::string message;  // the whole first line of standard error, after "longshot: "
    bool whole = false;   // `args` is the whole command line
  };
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "file") << "x";
  // "--dt -0.5" takes the negative number as its value, while "--dt --strict" counts as having
  // none. /dev/zero never ends, so it has to be refused before it is read. The `whole` cases leave
  // out --headless or name another profile, which headless() would not allow.
  const Case cases[] = {
      {"--dt 0", "--dt: expected seconds from 0.0001 to 1, got 0"},
      {"--dt -0.5", "--dt: expected seconds from 0.0001 to 1, got -0.5"},
      {"--dt nan", "--dt: expected seconds from 0.0001 to 1, got nan"},
      {"--dt 1.5", "--dt: expected seconds from 0.0001 to 1, got 1.5"},
      {"--dt abc", "--dt: expected seconds from 0.0001 to 1, got abc"},
      {"--dt", "--dt: expected seconds from 0.0001 to 1, got nothing"},
      {"--dt --strict", "--dt: expected seconds from 0.0001 to 1, got nothing"},
      {"--seed -4", "--seed: expected a whole number from 0 to 18446744073709551615, got -4"},
      {"--scene 1.5", "--scene: expected a build index of 0 or more, got 1.5"},
      {"--scene 9", "no scene with build index 9"},
      {"--frames -1", "--frames: expected a number of frames of 0 or more, got -1"},
      {"--frames 1 --frames 2", "--frames: expected once, given 2 times"},
      {"--frames 3 --script -", "--frames: cannot be given with --script (the script says how long to run)"},
      {"--bogus", "--bogus: unknown option (--help lists the options)"},
      {"--bogus=3", "--bogus: unknown option (--help lists the options)"},
      {"stray", "stray: unexpected argument (--help lists the options)"},
      {"--script no-such-script.txt", "cannot open the script no-such-script.txt (no such file)"},
      {"--script " + quoted((dir / "folder").string()), "--script: " + (dir / "folder").string() +
                                                            " is a folder, not a script"},
      {"--script /dev/zero", "--script: /dev/zero is a device, not a script"},
      {"--screenshot shot.png", "--screenshot: needs the window, not --headless"},
      {"--after 2", "--after: needs --screenshot"},
      {"--after 5000", "--after: expected seconds from 0 to 3600, got 5000"},
      {"--quiet --profile " + quoted(profile().string()) + " --screenshot shot.png --script -",
       "--screenshot: cannot be given with --script (a script takes its pictures with `screenshot FILE`)", true},
      {"--headless --profile " + quoted((dir / "file").string()) + " --frames 1",
       "--profile: " + (dir / "file").string() + " is not a folder", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    GameRun r = run(c.whole ? c.args : headless(c.args));
    EXPECT_EQ(r.exit_code, 2);
    // Compares the first line only; with no line break, find gives npos and substr keeps the whole
    // text.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "longshot: " + c.message);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(GameProcess, AScriptFromAPipeRuns) {
  const fs::path fifo = dir / "script.fifo";
  // Has to succeed before the writer starts, as the writer's stream would otherwise create an
  // ordinary file under this name.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The game opens the pipe for reading; the writer waits for it.
  std::thread writer([&] { std::ofstream(fifo) << "scene\n"; });
  GameRun r = run(headless("--script " + quoted(fifo.string())));
  writer.join();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "scene = 0\n");
}

TEST_F(GameProcess, AStartSceneThatDoesNotLoadEndsTheRunNamingTheObjectAndThePlace) {
  const fs::path data = dir / "data";
  fs::create_directories(data / "scenes");
  std::ofstream(data / "scenes" / "menu.json")
      << R"({ "objects": [ { "name": "Canvas", "children": [ { "name": "Panel", "components": [)"
      << R"( { "type": "Button", "fields": { "interactable": 3 } } ] } ] } ] })";
  // The shell takes a variable assignment only in front of the command, so the executable is
  // written out here after it and run() is told not to add its own.
  GameRun r = run("LONGSHOT_DATA_DIR=" + quoted(data.string()) + " " + quoted(LONGSHOT_EXE) + " " +
                  headless("--frames 1"), {}, /*with_exe=*/false);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("longshot: the start scene Menu did not load: " + (data / "scenes" / "menu.json").string() +
                       ": objects[0].children[0].components[0].fields.interactable: "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("(on Canvas/Panel)"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(GameProcess, TheSameSeedGivesTheSameRun) {
  const std::string script = "frames 120\ntime\nlog\n";
  GameRun first = run(headless("--seed 5 --script -"), script);
  // Removes what the first run stored, so both runs start from an empty profile and differ in
  // nothing but when they ran.
  fs::remove_all(profile());
  GameRun second = run(headless("--seed 5 --script -"), script);
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.out, second.out);
}

}  // namespace
