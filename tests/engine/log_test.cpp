// The log: standard error gets each message as given, the log file the same
// with a time stamp and level after one header line per run, memory keeps the
// latest lines, and the file is never reached through a link or a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace fs = std::filesystem;
using engine::Log;

namespace {

// "[2026-01-31 12:00:00.000] " followed by `rest`.
bool stamped(const std::string& line, const std::string& rest) {
  // Each d stands for a digit and every other character for itself. The shape is 26 characters
  // long, with the blank after the bracket.
  const std::string shape = "[dddd-dd-dd dd:dd:dd.ddd] ";
  // The length is tested first, because substr throws when it starts beyond the end and the loop
  // below reads every position of the shape.
  if (line.size() < shape.size() || line.substr(shape.size()) != rest) return false;
  for (size_t i = 0; i < shape.size(); ++i)
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i]) return false;
  return true;
}

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number in the name keeps test programs that run side by side out of each other's
    // folders.
    dir = fs::temp_directory_path() / ("longshot-log-" + std::to_string(::getpid()));
    // A log left over from an earlier process with the same number would add its lines to those
    // counted here.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A file that cannot be opened reads as an empty string.
  static std::string read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // What `fn` writes to standard error.
  static std::string standard_error(const std::function<void()>& fn) {
    // Text still buffered from before would otherwise end up in the capture.
    std::fflush(stderr);
    const fs::path capture = fs::temp_directory_path() / ("longshot-stderr-" + std::to_string(::getpid()));
    // The descriptor itself is swapped, not a stream, so the capture gets whatever is written to
    // standard error by any route. The copy is needed to put the old one back.
    const int saved = ::dup(2);
    const int fd = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
    fn();
    // Has to come before the descriptor is restored, or buffered text would go to the real
    // standard error and be missing from the result.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    const std::string text = read(capture);
    fs::remove(capture);
    return text;
  }

  fs::path dir;
};

TEST_F(LogFile, StandardErrorKeepsThePlainTextAndTheFileAddsTimeAndLevelAfterAHeader) {
  const fs::path file = dir / "longshot.log";
  // Two logs in turn open the same file, so the second must append to it and write a header of its
  // own.
  for (int run = 0; run < 2; ++run) {
    Log log;
    ASSERT_TRUE(log.set_file(file));
    EXPECT_EQ(standard_error([&] {
                // The braces show that a message is taken as plain text and not as a format
                // pattern.
                log.info("Settings: {music} at 0.5");
                log.error("Missing reference: Gamemanager.MainMenu is not set");
              }),
              "Settings: {music} at 0.5\nMissing reference: Gamemanager.MainMenu is not set\n");
  }
  std::vector<std::string> lines;
  std::istringstream text(read(file));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u) << read(file);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    EXPECT_TRUE(stamped(lines[run * 3], "[info] ==== Longshot run started (process " + std::to_string(::getpid()) +
                                            ") ===="))
        << lines[run * 3];
    EXPECT_TRUE(stamped(lines[run * 3 + 1], "[info] Settings: {music} at 0.5")) << lines[run * 3 + 1];
    EXPECT_TRUE(stamped(lines[run * 3 + 2], "[error] Missing reference: Gamemanager.MainMenu is not set"))
        << lines[run * 3 + 2];
  }
}

TEST_F(LogFile, TheFileRotatesAtItsSizeCap) {
  Log log;
  log.set_echo(false);
  // A cap of 4096 bytes and two older files beside the current one.
  ASSERT_TRUE(log.set_file(dir / "longshot.log", {4096, 2}));
  // Each line takes at least 54 bytes with its stamp and level, so the run writes over 54,000
  // bytes. The three files hold 12,288 at most, so the oldest ones must be dropped on the way.
  for (int i = 0; i < 1000; ++i) log.info("line " + std::to_string(i) + " of a long run");
  EXPECT_LE(fs::file_size(dir / "longshot.log"), 4096u);
  EXPECT_LE(fs::file_size(dir / "longshot.1.log"), 4096u);
  EXPECT_TRUE(fs::exists(dir / "longshot.2.log"));
  EXPECT_FALSE(fs::exists(dir / "longshot.3.log"));
  // The newest lines are in the file with the plain name; the numbered ones are older.
  EXPECT_NE(read(dir / "longshot.log").find("line 999 of a long run"), std::string::npos);
}

TEST(LogMemory, KeepsTheLatestLinesAndHandsEachOutOnce) {
  Log log;
  log.set_echo(false);
  log.info("first");
  // Hands out "first", so that it does not count as new again further down.
  EXPECT_EQ(log.take_new().size(), 1u);
  for (std::size_t i = 0; i < Log::kKeptLines + 10; ++i) log.info("line " + std::to_string(i));
  EXPECT_EQ(log.lines().size(), Log::kKeptLines);
  EXPECT_EQ(log.written(), Log::kKeptLines + 11);
  EXPECT_FALSE(log.contains("first"));
  EXPECT_EQ(log.lines().front().text, "line 10");
  const auto fresh = log.take_new();
  EXPECT_EQ(fresh.size(), Log::kKeptLines);  // the ten dropped ones are gone
  EXPECT_EQ(fresh.back().text, "line " + std::to_string(Log::kKeptLines + 9));
  EXPECT_TRUE(log.take_new().empty());
  // since() takes a position in the count of all lines written and is not affected by take_new
  // having handed them out.
  EXPECT_EQ(log.since(log.written() - 2).size(), 2u);
}

// longshot.log as something other than a plain file is kept aside, its
// target untouched, and a new file started; nothing waits on a pipe.
TEST_F(LogFile, AnythingButAPlainFileIsKeptAsideAndANewFileStarted) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& log, const fs::path& target)> make;
    // The words with which the log's warning names what it found.
    const char* kind;
  };
  const Case cases[] = {
      {"a link to a file",
       [](const fs::path& log, const fs::path& target) {
         std::ofstream(target) << "someone else's file\n";
         fs::create_symlink(target, log);
       },
       "a symbolic link"},
      {"a dangling link", [](const fs::path& log, const fs::path& target) { fs::create_symlink(target, log); },
       "a symbolic link"},
      {"a named pipe", [](const fs::path& log, const fs::path&) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); },
       "a named pipe"},
      {"a folder", [](const fs::path& log, const fs::path&) { fs::create_directory(log); }, "a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "longshot.log", target = dir / "elsewhere.txt";
    // Clears what the previous case left, the kept copy included, so that each case begins with
    // both names free. remove_all takes away a link itself, not what it points to.
    fs::remove_all(file);
    fs::remove_all(dir / "longshot.log.kept");
    fs::remove(target);
    c.make(file, target);
    // exists follows links, so this is true only for the link to a real file. For the dangling
    // link it is false, and it must stay so: writing through the link would create the target.
    const bool had_target = fs::exists(target);
    Log log;
    log.set_echo(false);
    ASSERT_TRUE(log.set_file(file));
    log.info("after");
    // symlink_status looks at the name itself, so a link to a plain file would not pass. For the
    // kept copy below it is needed too, since a dangling link does not exist when followed.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_NE(read(file).find("[info] after"), std::string::npos);
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "longshot.log.kept")));
    EXPECT_TRUE(log.contains("Log: " + file.string() + " was " + c.kind + ", not a file: kept it as " +
                             (dir / "longshot.log.kept").string() + " and started a new log"));
    // The warning is in the new file as well as in memory, although it tells of something that
    // happened while that file was being set up.
    EXPECT_NE(read(file).find("[warning] Log: " + file.string() + " was " + c.kind), std::string::npos);
    EXPECT_EQ(fs::exists(target), had_target) << "the link's target was created";
    if (had_target) {
      EXPECT_EQ(read(target), "someone else's file\n");
    }
  }
}

// What the settings store says while it opens is in the log file too.
TEST_F(LogFile, TheStoresOpeningMessagesReachTheLogFile) {
  // Plain text under the settings file's name makes the store complain while it opens.
  std::ofstream(dir / std::string(engine::settings_file_name)) << "not a database, just text";
  engine::WorldOptions options;
  options.profile_dir = dir;
  // The world lives only for the block below, so it has ended before its log is read.
  options.log_file = dir / "longshot.log";
  { engine::World world(options); }
  const std::string text = read(dir / "longshot.log");
  EXPECT_NE(text.find("could not be read"), std::string::npos) << text;
  EXPECT_NE(text.find("kept it as"), std::string::npos) << text;
}

}  // namespace
