// The built game over many missions: the soak in one process (its store reads
// back whole in another, its resident size stays level, its log has no
// error), and the crash test, which kills the game at seeded moments of soak
// and autoplay runs and checks that every restart finds the progress whole.
// LONGSHOT_SOAK_MISSIONS and LONGSHOT_CRASH_ROUNDS make the runs longer.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/console_text.h"
#include "platform/engine/random.h"
#include "platform/engine/settings_store.h"
#include "platform/engine/world.h"
#include "profile/profile_keys.h"
#include "support/temp_folder.h"
#include "support/text_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // shadow memory and quarantine change the resident size
#else
constexpr bool kSanitized = false;
#endif

int env_int(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

using test::read_file;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// When to kill a run: once it has printed `lines` lines, `delay` later.
struct KillAt {
  int lines = 0;
  std::chrono::milliseconds delay{0};
};

struct GameRun {
  std::string out;
  bool killed = false;
  int exit_code = -1;  // -1 when a signal ended it
};

// Runs the built game with these arguments, its standard error to `err`.
GameRun run_game(const std::vector<std::string>& args, const fs::path& err, const KillAt* kill = nullptr) {
  int out_pipe[2];
  if (pipe(out_pipe) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    const FILE* e = freopen(err.c_str(), "a", stderr);
    (void)e;
    close(out_pipe[0]);
    close(out_pipe[1]);
    std::vector<char*> argv{const_cast<char*>(LONGSHOT_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(LONGSHOT_EXE, argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  GameRun run;
  std::optional<Clock::time_point> deadline;
  for (;;) {
    if (kill && !deadline && std::count(run.out.begin(), run.out.end(), '\n') >= kill->lines)
      deadline = Clock::now() + kill->delay;
    int wait_ms = -1;
    if (deadline) {
      wait_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count());
      if (wait_ms <= 0) {
        ::kill(pid, SIGKILL);
        run.killed = true;
        break;
      }
    }
    pollfd p{out_pipe[0], POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.out.append(buffer, static_cast<size_t>(n));
  }
  close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

class GameOverManyMissions : public test::TempFolderTest {
 protected:
  fs::path profile() const { return dir / "profile"; }
  fs::path err() const { return dir / "stderr.txt"; }
  std::vector<std::string> game(std::vector<std::string> more) const {
    std::vector<std::string> args{"--headless", "--quiet", "--profile", profile().string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::string log_file() const { return read_file(profile() / "longshot.log"); }
  static std::vector<std::string> error_lines(const std::string& log) {
    std::vector<std::string> errors;
    for (const std::string& line : lines_of(log))
      if (line.find("] [error] ") != std::string::npos) errors.push_back(line);
    return errors;
  }
};

// ---- the soak ----

struct SoakLine {
  int mission = 0;
  long rss_kb = 0;
  long peak_kb = 0;
};

std::vector<SoakLine> soak_lines(const std::string& out) {
  std::vector<SoakLine> runs;
  for (const std::string& line : lines_of(out)) {
    SoakLine s;
    const auto mission = line.find(": mission ");
    const auto rss = line.find(", rss = ");
    const auto peak = line.find(", peak = ");
    if (!line.starts_with("soak ") || mission == std::string::npos || rss == std::string::npos ||
        peak == std::string::npos)
      continue;
    s.mission = std::atoi(line.c_str() + mission + 10);
    s.rss_kb = std::atol(line.c_str() + rss + 8);
    s.peak_kb = std::atol(line.c_str() + peak + 9);
    runs.push_back(s);
  }
  return runs;
}

// The profile as `pref get` answers it, from the store on disk.
std::vector<std::string> store_as_answers(const fs::path& profile) {
  engine::WorldOptions options;
  options.profile_dir = profile;
  engine::World world(options);
  app::Console console(world);
  std::vector<std::string> answers;
  for (const std::string& key : world.prefs().keys())
    for (const std::string& line : console.execute("pref get " + app::printable_word(key))) answers.push_back(line);
  return answers;
}

TEST_F(GameOverManyMissions, TheSoakKeepsItsStoreWholeItsSizeLevelAndItsLogClean) {
  const int missions = env_int("LONGSHOT_SOAK_MISSIONS", kSanitized ? 16 : 60);
  const GameRun run =
      run_game(game({"--soak", std::to_string(missions), "--seed", std::to_string(env_int("LONGSHOT_SOAK_SEED", 7))}),
               err());
  std::cout << run.out;
  ASSERT_EQ(run.exit_code, 0) << run.out << read_file(err());
  EXPECT_EQ(error_lines(log_file()), std::vector<std::string>{});

  // Every value the soak left reads back the same from the file.
  std::vector<std::string> dumped;
  for (const std::string& line : lines_of(run.out))
    if (line.starts_with("pref ")) dumped.push_back(line);
  EXPECT_FALSE(dumped.empty());
  EXPECT_EQ(store_as_answers(profile()), dumped);

  const std::vector<SoakLine> runs = soak_lines(run.out);
  ASSERT_EQ(runs.size(), static_cast<size_t>(missions));
  if (kSanitized) return;  // the sanitizer's leak check stands in for the size
  // The size settles once every mission the soak reaches has been played:
  // the allocator keeps what the largest level needed. After that, no run
  // may need much more than the runs before it.
  const int highest = std::max_element(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.mission < b.mission; })->mission;
  size_t settled = 0;
  while (runs[settled].mission != highest) ++settled;
  settled = std::max(settled + 1, runs.size() / 4);
  ASSERT_LT(settled, runs.size()) << "no runs after the size settled";
  long before = 0, after = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    long& peak = i < settled ? before : after;
    peak = std::max(peak, runs[i].peak_kb);
  }
  constexpr long kToleranceKb = 3 * 1024;
  EXPECT_LE(after, before + kToleranceKb) << "peak resident size settled at " << before << " kB";
  EXPECT_LE(runs.back().rss_kb, runs[settled - 1].rss_kb + kToleranceKb);
}

TEST(SoakCommandLine, TakesAWholeNumberOfMissionsAndNoOtherInput) {
  struct Case {
    std::vector<const char*> args;
    const char* expected;  // nullptr: accepted
  };
  const Case cases[] = {
      {{"--soak", "3", "--seed", "9"}, nullptr},
      {{"--soak", "0"}, "--soak: expected a number of missions of 1 or more, got 0"},
      {{"--soak", "many"}, "--soak: expected a number of missions of 1 or more, got many"},
      {{"--soak", "3", "--script", "-"}, "--soak: cannot be given with"},
      {{"--soak", "3", "--autoplay"}, "--soak: cannot be given with"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"longshot"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    const app::ParsedCommandLine parsed = app::parse_command_line(static_cast<int>(argv.size()), argv.data(), out, err);
    if (!c.expected) {
      ASSERT_TRUE(parsed.options) << err.str();
      EXPECT_EQ(parsed.options->soak, 3);
      EXPECT_TRUE(parsed.options->headless);
    } else {
      EXPECT_FALSE(parsed.options) << c.expected;
      EXPECT_NE(err.str().find(c.expected), std::string::npos) << err.str();
    }
  }
}

// ---- the crash test ----

struct Progress {
  std::set<std::string> keys;
  int lock_level = 0;
  bool claimed = false;
  int first_clears = 0;  // missions 1, 2, ... in a row whose first-clear flag is set
  int flags = 0;         // first-clear flags set
};

Progress read_progress(const fs::path& profile, std::vector<std::string>& store_log) {
  auto store = engine::SettingsStore::open(profile / std::string(engine::settings_file_name),
                                           [&](const std::string& line) { store_log.push_back(line); });
  Progress p;
  for (const std::string& key : store->keys()) p.keys.insert(key);
  p.lock_level = store->get_int("LockLevel");
  p.claimed = store->has_key("FirstTime");
  for (const profile::FlagKey& flag : profile::kFirstClear) {
    const bool set = store->has_key(flag.name);
    p.flags += set;
    if (set && p.first_clears == p.flags - 1) ++p.first_clears;
  }
  return p;
}

TEST_F(GameOverManyMissions, KilledAtRandomMomentsTheGameCarriesOnFromItsProgress) {
  const int rounds = env_int("LONGSHOT_CRASH_ROUNDS", kSanitized ? 6 : 12);
  engine::Random rng(static_cast<std::uint64_t>(env_int("LONGSHOT_CRASH_SEED", 11)));
  Progress had;
  int kills = 0;
  GameRun run;
  // The last run is the autoplay left to finish.
  for (int round = 0; round <= rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool soak = round % 3 == 0 && round < rounds;
    const KillAt at{rng.range_int(0, soak ? 4 : 2), std::chrono::milliseconds(rng.range_int(0, 400))};
    run = run_game(game(soak ? std::vector<std::string>{"--soak", "1000", "--seed", std::to_string(100 + round)}
                             : std::vector<std::string>{"--autoplay"}),
                   err(), round < rounds ? &at : nullptr);
    kills += run.killed;
    if (!run.killed) {
      EXPECT_NE(run.exit_code, -1) << read_file(err());
    }

    std::vector<std::string> store_log;
    const Progress now = read_progress(profile(), store_log);
    EXPECT_EQ(store_log, std::vector<std::string>{});
    EXPECT_EQ(log_file().find("kept it as"), std::string::npos);
    EXPECT_TRUE(std::includes(now.keys.begin(), now.keys.end(), had.keys.begin(), had.keys.end()))
        << "a key of the last restart is gone";
    EXPECT_GE(now.lock_level, had.lock_level);
    EXPECT_TRUE(now.claimed || !had.claimed);
    // A mission's first-clear flag and "LockLevel" are written in one frame
    // and so reach the file together: the flags are those of missions 1 to
    // "LockLevel", no more and no fewer.
    EXPECT_EQ(now.first_clears, now.lock_level);
    EXPECT_EQ(now.flags, now.lock_level);
    // The autoplay starts with the mission after the last one cleared.
    const auto first = run.out.starts_with("mission ") ? 0 : run.out.find("\nmission ");
    if (!soak && first != std::string::npos && had.lock_level < profile::kMissionCount) {
      EXPECT_EQ(std::atoi(run.out.c_str() + first + (first ? 9 : 8)), had.lock_level + 1) << run.out;
    }
    had = now;
  }
  std::cout << "crash test: " << kills << " kills in " << rounds << " runs, then the autoplay: " << run.out;
  EXPECT_GT(kills, 0);
  EXPECT_EQ(run.exit_code, 0) << run.out << read_file(err());
  EXPECT_NE(run.out.find("autoplay: all missions cleared"), std::string::npos) << run.out;
  EXPECT_EQ(had.lock_level, profile::kMissionCount);
  EXPECT_EQ(error_lines(log_file()), std::vector<std::string>{});
}

}  // namespace
