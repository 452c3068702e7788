/*
 * Turns the command line into a filled RunOptions, or into an exit code with nothing to run.
 * Option values are first gathered as plain text, so that bad, absent and repeated ones can be
 * refused in one style of message, and only then converted and checked against each other. The
 * checks run in a fixed order and stop at the first refusal; several of them read option fields
 * that an earlier check has set, so moving one can silently disable a test for a clash or a
 * dependency. Switches without a value are written straight into the options while the parser
 * runs, before any of those checks.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <ostream>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/console.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/settings_store.h"
#include "platform/files/outside_file.h"

namespace app {

namespace {

// Shorter frames than this make `wait` crawl, and below float precision
// the frame time would become 0.
constexpr double min_dt = 0.0001;
// Both ends of the range are allowed. The limits appear again as text in kDt's help and
// expectation, so a change has to be made in all of them.
constexpr double max_dt = 1;
// One hour; kAfter's expectation text repeats the number.
constexpr double max_screenshot_after = 3600;

constexpr const char* kEnvironmentHelp =
    "Environment:\n"
    "  LONGSHOT_DATA_DIR          Folder of the game's data (scenes, ads.json, config/, front/, scripts/);\n"
    "                             by default the data/ folder found above the executable, else ./data\n"
    "  LONGSHOT_SCREENSHOT        With a window: write a PNG picture of the window to this file, then quit\n"
    "  LONGSHOT_SCREENSHOT_FRAME  The frame after which the screenshot is taken (a whole number from 1, default 30)\n"
    "  LONGSHOT_RENDER_SCALE      With a window: the share of its size the 3D picture is drawn at (0.25 to 1)\n";

// Every option that takes a value, read as text: the messages about bad
// values are ours, in one style ("--dt: expected seconds from 0.0001 to 1,
// got abc"), and the expectation in them is the one in this table.
struct ValueOption {
  // With its dashes: the parser registers it, missing_value compares whole words with it, and
  // error messages begin with it.
  const char* name;
  const char* type_name;
  const char* help;
  // Has to read well between "expected " and ", got". It is text only: the limits that count are
  // in the checks of parse_command_line.
  const char* expected;
  // Display only. An option that is not given leaves its RunOptions field untouched, so this text
  // must be kept equal to the default there.
  const char* shown_default;  // in --help; nullptr: none
};
constexpr ValueOption kScript{"--script", "FILE|-", "Run console commands from FILE, or from standard input with -",
                              "a file name, or - for standard input", nullptr};
// Its default, the XDG data folder, is known only at run time.
constexpr ValueOption kProfile{"--profile", "DIR", "Folder of the player profile (settings store and longshot.log)",
                               "a folder", nullptr};
// The upper bound is 2^64 - 1. No check compares with it: a number too large for the type of
// options.seed is refused because from_chars reports it as out of range.
constexpr ValueOption kSeed{"--seed", "N", "Seed of the world's random source (0 or more)",
                            "a whole number from 0 to 18446744073709551615", "1"};
constexpr ValueOption kDt{"--dt", "SECONDS", "Fixed frame time of the simulation, in seconds (0.0001 to 1)",
                          "seconds from 0.0001 to 1", "0.0166667"};
constexpr ValueOption kScene{"--scene", "INDEX", "Build index of the scene to start in (0: menu, 1: missions)",
                             "a build index of 0 or more", "0"};
constexpr ValueOption kFrames{"--frames", "N", "Run N frames without a script, then print a summary",
                              "a number of frames of 0 or more", nullptr};
constexpr ValueOption kRecord{"--record", "FILE", "Record the session (seed, frame time, every frame's input) to FILE",
                              "a file name", nullptr};
constexpr ValueOption kReplay{"--replay", "FILE", "Play a recording back headless and print its state hashes",
                              "a file name", nullptr};
constexpr ValueOption kHashEvery{"--hash-every", "N", "Frames between the state hashes a recording keeps (0: end only)",
                                 "a number of frames of 0 or more", "60"};
// The two names are repeated in the check of the value, so a new benchmark has to be added in both
// places.
constexpr ValueOption kBench{"--bench", "NAME", "Run a benchmark and print its figures (soldiers, fights)",
                             "soldiers or fights", nullptr};
constexpr ValueOption kCount{"--count", "N", "The benchmark's size: soldiers, or fight trials per mission",
                             "a number of 1 or more", nullptr};
constexpr ValueOption kSoak{"--soak", "MISSIONS",
                            "Play MISSIONS missions in a seeded random order (restarts, pauses, ads failing), "
                            "one line each with the resident size",
                            "a number of missions of 1 or more", nullptr};
constexpr ValueOption kScreenshot{"--screenshot", "FILE", "In the window: write its picture to FILE (PNG), then quit",
                                  "a file name", nullptr};
constexpr ValueOption kAfter{"--after", "SECONDS",
                             "Seconds of unscaled game time before the --screenshot picture is taken",
                             "seconds from 0 to 3600", "0.5"};
constexpr ValueOption kUntil{"--until", "MISSION", "With --autoplay: stop once missions 1 to MISSION are cleared",
                             "a mission from 1 to 8", "8"};
constexpr ValueOption kAttempts{"--attempts", "N", "With --autoplay: mission attempts before it gives up",
                                "a number of attempts from 1 to 1000", "40"};
// The position in this table is also the position in parse_command_line's `values`. An option left
// out of it is neither registered nor found by the `value` lookup, and missing_value does not know
// it.
constexpr const ValueOption* kValueOptions[] = {&kScript, &kProfile, &kSeed,  &kDt,         &kScene,
                                                &kFrames, &kRecord,  &kReplay, &kHashEvery, &kBench,
                                                &kCount,  &kSoak,    &kScreenshot, &kAfter, &kUntil, &kAttempts};

// An empty `got` stands for a value that was left out or is an empty word, and reads as "got
// nothing".
std::string expected(const ValueOption& o, const std::string& got) {
  return std::string(o.name) + ": expected " + o.expected + ", got " + (got.empty() ? "nothing" : got);
}

// True only if the whole text is one number that fits T. "42" passes; "42x" and "4.5" stop before
// the end, an empty text has no digits, and blanks or a leading plus sign are not skipped. `out`
// may already hold 42 when "42x" is refused, which is harmless because callers then drop all the
// options.
template <typename T>
bool parse_whole(const std::string& text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// A value option at the end of the line, or followed by another option, has
// no value: said in the option's own words rather than the parser's.
std::optional<std::string> missing_value(int argc, const char* const* argv) {
  // Starts at 1 to pass over the program name. Only a following word with two dashes counts as
  // another option, so the lone dash in `--script -` is still a value. A value that itself begins
  // with two dashes can be given as `--script=--name`, since that single word does not equal the
  // option's name.
  for (int i = 1; i < argc; ++i)
    for (const ValueOption* o : kValueOptions)
      if (std::string_view(argv[i]) == o->name && (i + 1 == argc || std::string_view(argv[i + 1]).starts_with("--")))
        return expected(*o, "");
  return std::nullopt;
}

// What stands at a script path that cannot be a script (a folder, a device,
// a socket); pipes can, and a missing file is found when the run opens it.
std::optional<std::string> script_problem(const std::string& file) {
  if (file == "-") return std::nullopt;
  // The returned wording is both compared and printed: if the text for a pipe changed there, pipes
  // would be refused here.
  const std::optional<std::string> kind = platform::not_a_regular_file(file);
  if (!kind || *kind == "a pipe") return std::nullopt;
  return std::string(kScript.name) + ": " + file + " is " + *kind + ", not a script";
}

}  // namespace

// The result has three forms: options with exit_ok to go on and run, no options with exit_ok once
// help or the version has been printed to `out`, and no options with exit_failed after one message
// to `err`.
ParsedCommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  RunOptions options;
  // Set before the options are registered, because --help shows this folder as the default of
  // --profile; it stays in force when that option is absent.
  options.profile_dir = engine::default_profile_dir();

  CLI::App cli{
      "Longshot: a first-person mission shooter. Without a window it runs as a deterministic simulation "
      "driven by console scripts (see docs/console.md).",
      "longshot"};
  cli.footer(kEnvironmentHelp);
  // Unknown words are collected and refused below, in the same style.
  cli.allow_extras();
  bool version = false;
  // The version flag goes to a local, as it ends the call here and is no setting of a run.
  cli.add_flag("--version", version, "Print the version and exit");
  cli.add_flag("--headless", options.headless, "Run without a window or sound device");
  // Every occurrence is kept, so a repeated option can be refused.
  std::vector<std::string> values[std::size(kValueOptions)];
  // The parser keeps a reference to values[i] and fills it during cli.parse, so the array must
  // stay in place until then.
  for (std::size_t i = 0; i < std::size(kValueOptions); ++i) {
    const ValueOption& o = *kValueOptions[i];
    CLI::Option* option = cli.add_option(o.name, values[i], o.help)->type_name(o.type_name)->expected(1);
    // Without allow_extra_args(false) an option bound to a vector could go on taking words. With
    // it, `--script a b` takes a and leaves b to be refused as an unexpected argument.
    option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)->allow_extra_args(false);
    // Options are told apart by address, which works because the table points at these same
    // constants. default_str changes the help text and stores no value.
    if (&o == &kProfile) option->default_str(options.profile_dir.string());
    else if (o.shown_default) option->default_str(o.shown_default);
  }
  cli.add_flag("--strict", options.strict, "Stop at the first failing console command, with exit code 2");
  cli.add_flag("--quiet", options.quiet, "Do not copy log lines to standard error");
  cli.add_flag("--autoplay", options.autoplay, "The game plays its missions by itself from the current profile");

  auto fail = [&](const std::string& message) {
    err << "longshot: " << message << "\n";
    return ParsedCommandLine{std::nullopt, exit_failed};
  };
  // Looks at the raw words before the parser does, so a missing value is reported even when --help
  // or --version is also given.
  if (auto problem = missing_value(argc, argv)) return fail(*problem);
  // CallForHelp derives from ParseError, so its handler has to come first; the other way round,
  // --help would be reported as an error.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << cli.help();
    return {std::nullopt, exit_ok};
  } catch (const CLI::ParseError& e) {
    return fail(std::string(e.what()) + " (--help lists the options)");
  }
  // Comes before the leftover words are looked at, so `--version` followed by an unknown word
  // still prints the version.
  if (version) {
    out << "longshot " << LONGSHOT_VERSION << "\n";
    return {std::nullopt, exit_ok};
  }
  // The first leftover word decides the message. `--foo=3` is cut at the equals sign and named as
  // --foo.
  for (const std::string& extra : cli.remaining()) {
    if (extra.starts_with("-"))
      return fail(extra.substr(0, extra.find('=')) + ": unknown option (--help lists the options)");
    return fail(extra + ": unexpected argument (--help lists the options)");
  }
  // One value per option: a second one is more likely a slip than a wish.
  for (std::size_t i = 0; i < std::size(kValueOptions); ++i)
    if (values[i].size() > 1)
      return fail(std::string(kValueOptions[i]->name) + ": expected once, given " + std::to_string(values[i].size()) +
                  " times");
  // Null means the option was not given, and the caller then keeps the default. An empty word
  // comes back as a non-null empty string, so each caller has to refuse it itself. Taking the
  // front is enough, since repeats have been turned away above.
  auto value = [&](const ValueOption& o) -> const std::string* {
    for (std::size_t i = 0; i < std::size(kValueOptions); ++i)
      if (kValueOptions[i] == &o && !values[i].empty()) return &values[i].front();
    return nullptr;
  };

  if (const std::string* text = value(kDt)) {
    // Checked as a double and narrowed afterwards: 0.0001 as a float is about 0.0000999999997,
    // which would fall below min_dt and refuse the lowest value allowed.
    double dt = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), dt);
    // from_chars also reads "nan", for which every comparison is false. Asking for "not within the
    // range" refuses it, while "below or above" would let it through.
    if (ec != std::errc() || end != text->data() + text->size() || !(dt >= min_dt && dt <= max_dt))
      return fail(expected(kDt, *text));
    options.dt = static_cast<float>(dt);
  }
  if (const std::string* text = value(kSeed); text && !parse_whole(*text, options.seed))
    return fail(expected(kSeed, *text));
  // A signed type reads "-1" without error, hence the separate test for negative numbers.
  if (const std::string* text = value(kScene); text && (!parse_whole(*text, options.scene) || options.scene < 0))
    return fail(expected(kScene, *text));
  // Has to stay ahead of --script, --replay, --autoplay and --soak, whose checks for a clash read
  // options.frames.
  if (const std::string* text = value(kFrames)) {
    int frames = 0;
    if (!parse_whole(*text, frames) || frames < 0) return fail(expected(kFrames, *text));
    options.frames = frames;
  }
  if (const std::string* text = value(kBench)) {
    if (*text != "soldiers" && *text != "fights") return fail(expected(kBench, *text));
    options.bench = *text;
  }
  // Must follow --bench, which sets the field tested here. The dependency is tested before the
  // number, so `--count x` alone is told that it needs --bench.
  if (const std::string* text = value(kCount)) {
    int count = 0;
    if (!options.bench) return fail("--count: needs --bench");
    if (!parse_whole(*text, count) || count < 1) return fail(expected(kCount, *text));
    options.count = count;
  }
  if (const std::string* text = value(kScript)) {
    if (text->empty()) return fail(expected(kScript, *text));
    if (options.frames) return fail("--frames: cannot be given with --script (the script says how long to run)");
    // Tested last, so the file system is asked only once the options themselves agree.
    if (auto problem = script_problem(*text)) return fail(*problem);
    options.script = *text;
  }
  if (const std::string* text = value(kScreenshot)) {
    if (text->empty()) return fail(expected(kScreenshot, *text));
    if (options.headless) return fail("--screenshot: needs the window, not --headless");
    if (options.script)
      return fail("--screenshot: cannot be given with --script (a script takes its pictures with `screenshot FILE`)");
    options.screenshot = *text;
  }
  // Follows --screenshot because it needs that field. The range is tested first here: `--after
  // 4000` alone is told about the range, not about the missing --screenshot.
  if (const std::string* text = value(kAfter)) {
    double after = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), after);
    if (ec != std::errc() || end != text->data() + text->size() || !(after >= 0 && after <= max_screenshot_after))
      return fail(expected(kAfter, *text));
    if (!options.screenshot) return fail("--after: needs --screenshot");
    options.screenshot_after = after;
  }
  // A path where nothing exists yet is accepted; only something that exists and is no folder is
  // refused. The error_code forms keep a failed lookup from throwing out of the parser.
  if (const std::string* text = value(kProfile)) {
    if (text->empty()) return fail(expected(kProfile, *text));
    std::error_code ec;
    if (std::filesystem::exists(*text, ec) && !std::filesystem::is_directory(*text, ec))
      return fail(std::string(kProfile.name) + ": " + *text + " is not a folder");
    options.profile_dir = *text;
  }
  if (const std::string* text = value(kHashEvery); text && (!parse_whole(*text, options.hash_every) || options.hash_every < 0))
    return fail(expected(kHashEvery, *text));
  // Set before --replay is handled, which refuses to run together with a recording.
  if (const std::string* text = value(kRecord)) {
    if (text->empty()) return fail(expected(kRecord, *text));
    options.record = *text;
  }
  if (const std::string* text = value(kReplay)) {
    if (text->empty()) return fail(expected(kReplay, *text));
    // A replay is its own run: it takes its input from the file.
    if (options.script || options.frames || options.autoplay || options.record)
      return fail("--replay: cannot be given with --script, --frames, --autoplay or --record");
    options.replay = *text;
    // Forced on, whether or not --headless was given.
    options.headless = true;
  }
  if (options.autoplay && (options.script || options.frames))
    return fail("--autoplay: cannot be given with --script or --frames");
  // The value is judged before the dependency, so `--until 9` without --autoplay is told about the
  // 9. The limit of 8 is repeated in kUntil's text.
  if (const std::string* text = value(kUntil)) {
    if (!parse_whole(*text, options.until) || options.until < 1 || options.until > 8) return fail(expected(kUntil, *text));
    if (!options.autoplay) return fail("--until: needs --autoplay");
  }
  if (const std::string* text = value(kAttempts)) {
    if (!parse_whole(*text, options.attempts) || options.attempts < 1 || options.attempts > 1000)
      return fail(expected(kAttempts, *text));
    if (!options.autoplay) return fail("--attempts: needs --autoplay");
  }
  // Stands last because its clash test reads the script, frames and replay fields set above. Like
  // a replay, it turns the window off by itself.
  if (const std::string* text = value(kSoak)) {
    int missions = 0;
    if (!parse_whole(*text, missions) || missions < 1) return fail(expected(kSoak, *text));
    if (options.script || options.frames || options.autoplay || options.replay)
      return fail("--soak: cannot be given with --script, --frames, --autoplay or --replay");
    options.soak = missions;
    options.headless = true;
  }
  return {options, exit_ok};
}

}  // namespace app
