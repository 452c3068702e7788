/*
 * Tests the text console by running scripts against the fixture world and comparing the answers
 * word for word, so the wording of an answer is part of what is checked. Two tables feed one
 * parameterised test, which builds a new world and console for each row. The ConsoleScript tests
 * keep one world for the length of a test and also read the gauge, whose count shows which
 * commands really ran. NestedScripts adds a temporary folder of script files for the `run`
 * command.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "console_fixture.h"

namespace {

// One script and its answers. The comparison covers the complete text, so an extra line fails a
// case as surely as a missing one.
struct ScriptCase {
  const char* script;
  const char* expected;  // the whole output
};

// One line per case in test listings: the script's lines joined by " / ".
void PrintTo(const ScriptCase& c, std::ostream* os) {
  // A line break at the very end prints nothing, because p[1] is then the terminator: "a\nb\n"
  // becomes "a / b". Tabs and carriage returns become spaces, which keeps the listing on one line.
  for (const char* p = c.script; *p; ++p) {
    if (*p == '\n') *os << (p[1] ? " / " : "");
    else if (*p == '\t' || *p == '\r') *os << ' ';
    else *os << *p;
  }
}

class ConsoleAnswers : public ::testing::TestWithParam<ScriptCase> {};

// The world comes before the console that refers to it, so it is destroyed after it. Both are new
// for each row, and no row sees the changes of another.
TEST_P(ConsoleAnswers, ScriptGivesTheExpectedOutput) {
  auto world = test::make_world();
  app::Console console(*world);
  EXPECT_EQ(test::run_script(console, GetParam().script), GetParam().expected);
}

// Each command's answer, on a fresh fixture world.
const ScriptCase answer_cases[] = {
    // get: every kind of value
    {"get Gauge.count", "Gauge.count = 0\n"},
    {"get Gauge.speed", "Gauge.speed = 1.5\n"},
    {"get Gauge.armed", "Gauge.armed = false\n"},
    {"get Gauge.label", "Gauge.label = \"dial 1\"\n"},
    {"get Gauge.offset", "Gauge.offset = (1, 2, 3)\n"},
    {"get Gauge.panel", "Gauge.panel = Panel\n"},
    {"get Gauge.dial", "Gauge.dial = Dial\n"},
    {"get Gauge.probe", "Gauge.probe = Probe B\n"},
    {"get Gauge.missing", "Gauge.missing = none\n"},
    {"get Gauge.steps", "Gauge.steps = [10, 20, 30]\n"},
    {"get Gauge.steps[1]", "Gauge.steps[1] = 20\n"},
    {"get Gauge.lamps[0]", "Gauge.lamps[0] = Lamp0\n"},
    {"get Gauge.total", "Gauge.total = 0\n"},
    {"get Gauge.Instance", "Gauge.Instance = Meter\n"},
    // without an instance: the first shown component, or the one on a named object
    {"get Probe.value", "Probe.value = 2\n"},
    {"get Probe@ProbeA.value", "Probe@ProbeA.value = 1\n"},
    {"get \"Probe@Probe B.value\"", "Probe@\"Probe B\".value = 2\n"},
    {"get Probe@\"Probe B\".value", "Probe@\"Probe B\".value = 2\n"},
    // set, then read back
    {"set Gauge.count 4\nget Gauge.twice", "ok\nGauge.twice = 8\n"},
    {"set Gauge.speed 0.1234567\nget Gauge.speed", "ok\nGauge.speed = 0.123457\n"},
    {"set Gauge.armed true\nget Gauge.armed", "ok\nGauge.armed = true\n"},
    {"set Gauge.label \"two  words # kept\"\nget Gauge.label", "ok\nGauge.label = \"two  words # kept\"\n"},
    {"set Gauge.offset (4, 5.5, -6)\nget Gauge.offset", "ok\nGauge.offset = (4, 5.5, -6)\n"},
    {"set Gauge.panel Panel/Dial\nget Gauge.panel", "ok\nGauge.panel = Dial\n"},
    {"set Gauge.panel none\nget Gauge.panel", "ok\nGauge.panel = none\n"},
    {"set Gauge.probe \"Probe B\"\nget Gauge.probe", "ok\nGauge.probe = Probe B\n"},
    {"set Gauge.steps[2] 7\nget Gauge.steps", "ok\nGauge.steps = [10, 20, 7]\n"},
    {"set Gauge.lamps[0] Lamp1\nget Gauge.lamps[0]", "ok\nGauge.lamps[0] = Lamp1\n"},
    {"set Gauge.total 9\nget Gauge.total", "ok\nGauge.total = 9\n"},
    {"set Probe@ProbeA.value 5\nget Probe@ProbeA.value\nget Probe.value", "ok\nProbe@ProbeA.value = 5\nProbe.value = 2\n"},
    // call: handlers without and with an argument
    {"call Gauge.Bump\nget Gauge.count", "ok\nGauge.count = 1\n"},
    {"call Gauge.Add 5\ncall Gauge.Add -2\nget Gauge.count", "ok\nok\nGauge.count = 3\n"},
    {"call Gauge.Scale 2\nget Gauge.speed", "ok\nGauge.speed = 3\n"},
    {"call Gauge.Scale 0.5\nget Gauge.speed", "ok\nGauge.speed = 0.75\n"},
    {"call Gauge.Arm true\nget Gauge.armed", "ok\nGauge.armed = true\n"},
    // shown: references of every kind and list elements
    {"shown Gauge.panel", "Gauge.panel shown = true\n"},
    {"shown Gauge.dial", "Gauge.dial shown = true\n"},
    {"shown Gauge.probe", "Gauge.probe shown = true\n"},
    {"shown Gauge.lamps[0]\nshown Gauge.lamps[1]", "Gauge.lamps[0] shown = false\nGauge.lamps[1] shown = true\n"},
    {"shown Gauge.Instance", "Gauge.Instance shown = true\n"},
    // settings store, quoted keys included
    {"pref get Cash", "pref Cash missing\n"},
    {"pref set-int Cash 25\npref get Cash", "ok\npref Cash = 25 int\n"},
    {"pref set-float Cash 0.25\npref get Cash", "ok\npref Cash = 0.25 float\n"},
    {"pref set-int \"Vehicle 0\" 1\npref get \"Vehicle 0\"\npref get Vehicle", "ok\npref \"Vehicle 0\" = 1 int\npref Vehicle missing\n"},
    {"pref set-int b 1\npref set-int \"Vehicle 0\" 1\npref keys", "ok\nok\npref keys = \"Vehicle 0\" b\n"},
    {"pref save", "ok\n"},
    {"pref set-int M\xc3\xbcnze 1\npref get M\xc3\xbcnze", "ok\npref M\xc3\xbcnze = 1 int\n"},
    {"pref set-float k 1e-30\npref get k", "ok\npref k = 1e-30 float\n"},
    // input and application events
    {"press Fire1\nrelease Fire1\naxis \"Mouse X\" 0.5", "ok\nok\nok\n"},
    // (events reach components that have had their first frame)
    {"frames 1\napp pause\napp resume\nlog", "ok\nok\nlog: Gauge paused\nlog: Gauge resumed\n"},
    {"app focus\napp unfocus", "ok\nok\n"},
    // after quit the world no longer advances
    {"frames 1\napp quit\nlog\nframes 5\ntime", "ok\nlog: Gauge quits\ntime = 0.0166667 unscaled = 0.0166667 scale = 1\n"},
    // scenes and time
    {"scene", "scene = 0\n"},
    {"load 1\nscene", "ok\nscene = 1\n"},
    {"time", "time = 0 unscaled = 0 scale = 1\n"},
    {"frames 30\ntime", "time = 0.5 unscaled = 0.5 scale = 1\n"},
    {"wait 0.5\ntime", "time = 0.5 unscaled = 0.5 scale = 1\n"},
    {"scale 0.5\nwait 1\ntime", "ok\ntime = 0.5 unscaled = 1 scale = 0.5\n"},
    // a time scale of 0 freezes game time, not `wait`
    {"scale 0\nwait 2\ntime\nscale", "ok\ntime = 0 unscaled = 2 scale = 0\nscale = 0\n"},
    {"seed\nseed 7\nseed", "seed = 1\nok\nseed = 7\n"},
    // plain text, comments and blank lines
    {"echo hello  there", "hello  there\n"},
    {"# a comment\n\n   \n\tframes 1 # a trailing comment\n", ""},
    // user interface
    {"click Panel/Ok\nget Gauge.count", "ok\nGauge.count = 1\n"},
    {"slide Panel/Level 2\nget Gauge.speed", "ok\nGauge.speed = 3\n"},
    {"toggle Panel/Auto true\nget Gauge.armed", "ok\nGauge.armed = true\n"},
    {"objects",
     "Meter shown: Gauge\n"
     "Panel shown: UiRect\n"
     "  Dial shown\n"
     "  Ok shown: Button\n"
     "  Level shown: Slider\n"
     "  Auto shown: Toggle\n"
     "  Locked shown: Button\n"
     "ProbeA hidden: Probe\n"
     "\"Probe B\" shown: Probe\n"
     "Lamp0 hidden\n"
     "Lamp1 shown\n"},
    {"load 1\nobjects", "ok\nno objects\n"},
};
// Some numbers in the table follow from the frame length of 1/60 s: 30 frames make 0.5 s, and
// `wait 1` at scale 0.5 makes 0.5 s of game time but 1 s unscaled. Floats print with six
// significant digits, so 0.1234567 reads back as 0.123457.
INSTANTIATE_TEST_SUITE_P(Commands, ConsoleAnswers, ::testing::ValuesIn(answer_cases));

// Bad input answers one error line and changes nothing.
const ScriptCase error_cases[] = {
    {"jump", "error: unknown command jump (help lists the commands)\n"},
    {"get Nope.x", "error: unknown class Nope\n"},
    {"get Gauge.nope", "error: Gauge has no field nope\n"},
    {"get Gauge", "error: expected Class.member, got Gauge\n"},
    {"get Gauge.count[0]", "error: Gauge.count is not a list\n"},
    {"get Gauge.steps[3]", "error: Gauge.steps[3] is out of range (size 3)\n"},
    {"get Gauge.steps[-1]", "error: the index in Gauge.steps[-1] is not a whole number of 0 or more\n"},
    {"get Probe@Nowhere.value", "error: no object named Nowhere\n"},
    {"get Probe@Lamp1.value", "error: object Lamp1 has no Probe\n"},
    {"load 1\nget Probe.value", "ok\nerror: no Probe in the scene\n"},
    {"load 1\nget Gauge.count\ncall Gauge.Bump", "ok\nerror: Gauge.Instance is not set\nerror: Gauge.Instance is not set\n"},
    {"set Gauge.count many", "error: cannot set Gauge.count (expected an integer)\n"},
    {"set Gauge.count 1.5", "error: cannot set Gauge.count (expected an integer)\n"},
    {"set Gauge.twice 3", "error: cannot set Gauge.twice (is read-only)\n"},
    {"set Gauge.panel Nowhere", "error: cannot set Gauge.panel (no object named \"Nowhere\")\n"},
    {"set Gauge.steps 1", "error: cannot set Gauge.steps (set a list element by element: Class.field[i] VALUE)\n"},
    {"set Gauge.count", "error: usage: set Class.field VALUE | Class.field[i] VALUE\n"},
    {"call Gauge.Nope", "error: Gauge has no handler Nope\n"},
    {"call Gauge.Add", "error: Gauge.Add takes a whole number\n"},
    {"call Gauge.Add 1.5", "error: Gauge.Add takes a whole number\n"},
    {"call Gauge.Bump 1", "error: Gauge.Bump takes no argument\n"},
    {"call Gauge.Scale fast", "error: Gauge.Scale takes a number\n"},
    {"call Gauge.Arm maybe", "error: Gauge.Arm takes true or false\n"},
    {"shown Gauge.count", "error: Gauge.count does not refer to a scene object\n"},
    {"shown Gauge.lamps", "error: Gauge.lamps is a list: ask for one element, as [i]\n"},
    {"shown Gauge.missing", "error: Gauge.missing is none\n"},
    {"pref get", "error: usage: pref get KEY | set-int KEY V | set-float KEY V | save | keys\n"},
    {"pref set-int k 1.5", "error: set-int takes a whole number\n"},
    {"pref set-int k 99999999999", "error: set-int takes a whole number\n"},
    {"pref set-float k nan", "error: set-float takes a finite number\n"},
    {"pref set-float k 1e300", "error: set-float takes a finite number\n"},
    {"pref get \"\"", "error: the key is empty\n"},
    {"pref set-int \"a\\nb\" 1", "error: the key holds a control character\n"},
    {"pref set-int \x7f 1", "error: the key holds a control character\n"},
    {"pref set-int k\xff 1", "error: the key is not valid UTF-8\n"},
    {"pref set-int k\xc0\xaf 1", "error: the key is not valid UTF-8\n"},  // an overlong '/'
    {"pref set-float k 1e-50", "error: set-float: 1e-50 would be stored as 0\n"},
    {"pref set-float k -1e-40", "error: set-float: -1e-40 is too small to keep its precision\n"},
    {"pref get \"Vehicle 0", "error: unclosed quote\n"},
    {"frames -1", "error: frames takes a whole number from 0 to 10000000\n"},
    {"frames ten", "error: frames takes a whole number from 0 to 10000000\n"},
    {"wait nan", "error: wait takes seconds from 0 to 86400\n"},
    {"wait -1", "error: wait takes seconds from 0 to 86400\n"},
    {"app explode", "error: usage: app pause | resume | focus | unfocus | quit\n"},
    {"load 9", "error: no scene with build index 9\n"},
    {"scale -1", "error: the time scale goes from 0 to 100\n"},
    {"click Panel/Locked", "error: the Button on Panel/Locked is hidden, disabled or not interactable\n"},
    {"click Panel/Dial", "error: object Panel/Dial has no Button\n"},
    {"click Nowhere", "error: no object named Nowhere\n"},
    {"slide Panel/Ok 1", "error: object Panel/Ok has no Slider\n"},
    {"toggle Panel/Auto maybe", "error: usage: toggle PATH true|false\n"},
    {"run no-such-script.txt", "error: cannot open the script no-such-script.txt\n"},
    {"run /dev/zero", "error: the script /dev/zero is a device, not a regular file\n"},
};
// The second table uses the same test body, so it needs a prefix of its own. Its set-float rows
// probe the limits of a float: 1e300 overflows, 1e-50 would round to 0, and -1e-40 lies below the
// smallest normal value of about 1.18e-38, where precision is lost. Rows that start with `load 1`
// answer ok first, since only the later commands fail.
INSTANTIATE_TEST_SUITE_P(Errors, ConsoleAnswers, ::testing::ValuesIn(error_cases));

// Gives a test one world and one console that keep their state from command to command. The
// console takes a reference to the world, so the order of these two members matters for
// construction and destruction.
class ConsoleScript : public ::testing::Test {
 protected:
  std::unique_ptr<engine::World> world = test::make_world();
  app::Console console{*world};
  // Valid only while scene 0 is loaded, because the instance is the gauge on its Meter object.
  test::Gauge& gauge() { return *test::Gauge::Instance.get(); }
};

// A command used wrongly answers the usage that `help` lists for it.
TEST_F(ConsoleScript, EveryUsageErrorQuotesTheCommandsHelpLine) {
  std::map<std::string, std::string> usage;  // by command word
  for (const std::string& line : console.execute("help")) {
    // The text before the separator is the usage, filed under its first word: a line "word ARG  -
    // text" gives the entry "word" with the value "word ARG". Lines without the separator are
    // passed over.
    const size_t dash = line.find("  -  ");
    if (dash != std::string::npos) usage[line.substr(0, line.find(' '))] = line.substr(0, dash);
  }
  // Each entry has too few arguments, too many, or one of the wrong kind, so the command has to
  // answer with its usage and not with a more specific error.
  for (const char* wrong : {"frames", "wait", "time x", "scale 1 2", "call", "get", "set Gauge.count", "shown",
                            "pref", "press", "release", "axis", "app", "scene x", "load", "objects x", "click",
                            "slide Panel/Ok", "toggle Panel/Auto", "seed 1 2", "log x", "run", "quit x"}) {
    SCOPED_TRACE(wrong);
    // A command without a space makes find() return npos, and substr() then takes the whole text:
    // "scale 1 2" gives "scale", and "frames" stays as it is.
    const std::string word = std::string(wrong).substr(0, std::string(wrong).find(' '));
    // Looking up a word that help does not list would insert an empty usage, so the test ends here
    // with a clear failure instead.
    ASSERT_TRUE(usage.count(word));
    EXPECT_EQ(console.execute(wrong), (std::vector<std::string>{"error: usage: " + usage[word]}));
  }
}

TEST_F(ConsoleScript, ErrorsDoNotStopAScript) {
  // Starts at a value that the test does not expect, so the check below also shows that
  // run_script() wrote the code.
  int code = -1;
  EXPECT_EQ(test::run_script(console, "jump\nset Gauge.count 2\nget Gauge.count\n", false, &code),
            "error: unknown command jump (help lists the commands)\nok\nGauge.count = 2\n");
  // Outside strict mode an error is only an answer: `set` and `get` still run, and the script as a
  // whole counts as successful.
  EXPECT_EQ(code, app::exit_ok);
}

TEST_F(ConsoleScript, StrictStopsAtTheFirstError) {
  int code = -1;
  EXPECT_EQ(test::run_script(console, "call Gauge.Bump\nget Gauge.nope\ncall Gauge.Bump\n", true, &code),
            "ok\nerror: Gauge has no field nope\n");
  EXPECT_EQ(code, app::exit_failed);
  // The count separates the two Bump calls: 1 means that the one after the error was not run,
  // whereas 2 would mean that the script went on silently.
  EXPECT_EQ(gauge().count, 1);
}

TEST_F(ConsoleScript, AHandlerThatFailsIsAnErrorAndLogged) {
  // The answer stays short and points to the log, where the message names the unset field, the
  // component, its object and the console call that led there.
  EXPECT_EQ(test::run_script(console, "call Gauge.Boom\nlog\n"),
            "error: Gauge.Boom failed (see the log)\n"
            "log: Missing reference: Gauge.missing is not set (Gauge on Meter, in console call Gauge.Boom)\n");
}

TEST_F(ConsoleScript, LogGivesOnlyTheLinesSinceTheLastLog) {
  // The second `log` follows the first directly and so prints nothing. The output has one ok for
  // each of the three calls, and the last `log` shows only the message made after Bump, with a
  // count of 1.
  EXPECT_EQ(test::run_script(console, "call Gauge.Say\nlog\nlog\ncall Gauge.Bump\ncall Gauge.Say\nlog\n"),
            "ok\nlog: Gauge says 0\nok\nok\nlog: Gauge says 1\n");
}

TEST_F(ConsoleScript, MultiLineLogMessagesKeepThePrefixOnEveryLine) {
  // Written straight to the world's log, since a script line cannot hold a line break inside a
  // message.
  world->log().info("first\nsecond");
  EXPECT_EQ(console.execute("log"), (std::vector<std::string>{"log: first", "log: second"}));
}

TEST_F(ConsoleScript, ShownAnswersTheObjectsOwnState) {
  world->find_object("Panel")->set_active(false);
  // The dial is hidden by its parent, but its own state is still shown.
  EXPECT_EQ(test::run_script(console, "shown Gauge.panel\nshown Gauge.dial\n"),
            "Gauge.panel shown = false\nGauge.dial shown = true\n");
}

TEST_F(ConsoleScript, ControlsOnHiddenObjectsCannotBeUsed) {
  // The toggle itself stays active and only its parent is hidden. Using a control takes the
  // parents into account, unlike `shown`, which answers for the object alone.
  world->find_object("Panel")->set_active(false);
  EXPECT_EQ(console.execute("toggle Panel/Auto true"),
            (std::vector<std::string>{"error: the Toggle on Panel/Auto is hidden, disabled or not interactable"}));
  EXPECT_FALSE(gauge().armed);
}

TEST_F(ConsoleScript, QuitEndsTheScript) {
  int code = -1;
  // `quit` gives no answer of its own, so the single ok belongs to the first Bump. The Bump after
  // it must not run, which the count of 1 confirms below.
  EXPECT_EQ(test::run_script(console, "call Gauge.Bump\nquit\ncall Gauge.Bump\n", false, &code), "ok\n");
  EXPECT_EQ(code, app::exit_ok);
  EXPECT_TRUE(console.quit_requested());
  EXPECT_EQ(gauge().count, 1);
}

TEST_F(ConsoleScript, AnOverLongLineIsAnErrorAndTheScriptGoesOn) {
  // The first line has 70005 characters, counting "echo ", and so passes the limit of 65536. The
  // rest of it must be thrown away up to the line break: if it were read as another command, a
  // second error would appear before the answer of `get`.
  const std::string script = "echo " + std::string(70000, 'x') + "\nget Gauge.count\n";
  EXPECT_EQ(test::run_script(console, script), "error: a line longer than 65536 characters\nGauge.count = 0\n");
}

TEST_F(ConsoleScript, WindowsLineEndingsAreAccepted) {
  // The carriage return must go before the line is split, or it would stick to the last word and
  // "2\r" would not be a whole number.
  EXPECT_EQ(test::run_script(console, "call Gauge.Add 2\r\nget Gauge.count\r\n"), "ok\nGauge.count = 2\n");
}

TEST(ConsoleDeterminism, TheSameScriptGivesTheSameOutput) {
  // Arms the gauge so that it rolls on its updates, then reads the roll after 10 frames and after
  // 17 in all. The log and the time are included, so they have to repeat as well.
  const std::string script =
      "call Gauge.Arm true\nframes 10\nget Gauge.roll\nframes 7\nget Gauge.roll\ncall Gauge.Say\nlog\ntime\n";
  // Builds a new world and console for each run, so that the seed is the only thing that differs
  // between runs.
  auto run = [&](std::uint64_t seed) {
    auto world = test::make_world(seed);
    app::Console console(*world);
    return test::run_script(console, script);
  };
  const std::string first = run(1);
  EXPECT_EQ(run(1), first);
  EXPECT_NE(run(2), first);  // the rolls come from the seeded source
}

// Registers commands in the table that all consoles in the process share, then checks how a
// console splits their arguments, treats their errors and lists them in its help.
TEST(ConsoleModules, RegisteredCommandsComeAfterTheBuiltInOnes) {
  engine::register_console_command("probe-echo", "probe-echo WORDS...",
                                   [](engine::World&, const std::vector<std::string>& args) {
                                     // The brackets show where each argument begins and ends, so
                                     // "b c" in quotes can be seen to arrive as one argument.
                                     std::string out = "probe:";
                                     for (const auto& a : args) out += " [" + a + "]";
                                     return args.empty() ? std::string("error: probe-echo needs words") : out;
                                   });
  // A module cannot take over a built-in word.
  engine::register_console_command("time", "time", [](engine::World&, const std::vector<std::string>&) {
    return std::string("module time");
  });
  auto world = test::make_world();
  app::Console console(*world);
  int code = -1;
  // The script is strict. The third command returns a text that begins with "error:", which the
  // console counts as a failure just like an error of its own, so `probe-echo x` is not run and
  // leaves no answer.
  EXPECT_EQ(test::run_script(console, "probe-echo a \"b c\"\ntime\nprobe-echo\nprobe-echo x\n", true, &code),
            "probe: [a] [b c]\ntime = 0 unscaled = 0 scale = 1\nerror: probe-echo needs words\n");
  EXPECT_EQ(code, app::exit_failed);
  const auto help = console.execute("help");
  EXPECT_NE(std::find(help.begin(), help.end(), "probe-echo WORDS..."), help.end());
  // The command table outlives this test, so both entries are removed again. The checks above are
  // EXPECTs, which do not leave the test on failure, so the removal is reached even then.
  engine::console_commands().erase("probe-echo");
  engine::console_commands().erase("time");
}

// Runs `run` against real files. The folder carries the name of the current test, which keeps
// tests apart when several run at the same time.
class NestedScripts : public ConsoleScript {
 protected:
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("longshot-console-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  void SetUp() override {
    // A run that was broken off may have left its files behind, so the folder is emptied before it
    // is created.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Scripts given as text have no file of their own, so their `run` lines look for names in this
    // folder.
    console.set_script_dir(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before a script reads it. An existing file of that name is replaced.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
};

TEST_F(NestedScripts, RunFindsScriptsBesideTheRunningOne) {
  std::filesystem::create_directories(dir / "sub");
  // Names inner.txt without its folder. The file exists only in sub, so the name has to be
  // resolved beside outer.txt and not in the console's script folder.
  write("sub/outer.txt", "run inner.txt\nget Gauge.count\n");
  write("sub/inner.txt", "call Gauge.Bump\njump\ncall Gauge.Bump\n");
  // The answers of nested scripts appear in place, and `run` adds no ok of its own. The error in
  // inner.txt stops none of the three scripts, so both Bumps count and the outermost one still
  // echoes.
  EXPECT_EQ(test::run_script(console, "run sub/outer.txt\necho after\n"),
            "ok\nerror: unknown command jump (help lists the commands)\nok\nGauge.count = 2\nafter\n");
}

TEST_F(NestedScripts, StrictStopsInsideANestedScriptAndOutside) {
  write("inner.txt", "call Gauge.Bump\njump\ncall Gauge.Bump\n");
  int code = -1;
  EXPECT_EQ(test::run_script(console, "run inner.txt\ncall Gauge.Bump\n", true, &code),
            "ok\nerror: unknown command jump (help lists the commands)\n");
  EXPECT_EQ(code, app::exit_failed);
  // Both the Bump after the error in inner.txt and the one after `run` in the outer script are
  // skipped, so the failure must travel out through the nesting.
  EXPECT_EQ(gauge().count, 1);
}

TEST_F(NestedScripts, AScriptOnTheRunStackIsNotRunAgain) {
  // The first file is the one that the test starts, and refused is the name as the offending `run`
  // line writes it.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    int bumps;  // how far the runs got before the refusal
    const char* refused;
  };
  const Case cases[] = {
      // Seven lines of "run self" used to print millions of answers.
      {"itself", {{"self.txt", "call Gauge.Bump\nrun self.txt\nrun self.txt\nrun self.txt\n"}}, 1, "self.txt"},
      {"through another", {{"a.txt", "call Gauge.Bump\nrun b.txt\n"}, {"b.txt", "call Gauge.Bump\nrun a.txt\n"}}, 2,
       "a.txt"},
      {"by another name", {{"self.txt", "call Gauge.Bump\nrun ./self.txt\n"}}, 1, "./self.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one world, so the count starts again from 0 for each.
    gauge().count = 0;
    for (const auto& [name, text] : c.files) write(name, text);
    const std::string out = test::run_script(console, "run " + c.files.front().first + "\n");
    // Searches for the refusal because the output holds other answers too; "itself" is refused
    // three times, once for each `run` line, yet bumps only once. "./self.txt" shows that the file
    // is compared and not the spelling, while the message keeps the spelling.
    EXPECT_NE(out.find(std::string("error: ") + c.refused + " is already running"), std::string::npos) << out;
    EXPECT_EQ(gauge().count, c.bumps);
  }
}

TEST_F(NestedScripts, AChainOfDifferentScriptsStopsAtTheDepthLimit) {
  // Writes s0 to s11, each of which bumps and runs the next. That is longer than the limit of 8,
  // so s0 to s7 run and s8 is refused; s12, which does not exist, is not reached.
  for (int i = 0; i < 12; ++i)
    write("s" + std::to_string(i) + ".txt", "call Gauge.Bump\nrun s" + std::to_string(i + 1) + ".txt\n");
  const std::string out = test::run_script(console, "run s0.txt\n");
  EXPECT_NE(out.find("error: scripts nested deeper than 8"), std::string::npos);
  EXPECT_EQ(gauge().count, 8);  // eight nested runs, then the refusal
}

TEST_F(NestedScripts, OnlyRegularFilesRunAndNoneBlocks) {
  // Opening a pipe for reading normally waits until something writes to it. Nothing does here, so
  // a console that opened it without checking its type would hang the test and not fail it.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "folder");
  EXPECT_EQ(test::run_script(console, "run fifo\nrun folder\n"),
            "error: the script fifo is a pipe, not a regular file\n"
            "error: the script folder is a folder, not a regular file\n");
}

}  // namespace
