#pragma once
// The engine log: plain messages exactly as given to standard error, the
// same messages with a time stamp and level in the profile's log file, and
// the latest of them in memory for tests and the console's `log`.
//
// The log file never follows a symbolic link and never waits on a pipe: a
// `longshot.log` that is not a plain file is kept aside under another name,
// with a message, and a new file is started. The file rotates at a size cap,
// keeping a few older files (longshot.1.log, longshot.2.log...). Each run
// that attaches it writes one header line first.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { info, warning, error };

struct LogLine {
  LogLevel level;
  std::string text;
};

struct LogFileLimits {
  std::size_t max_bytes = 1024 * 1024;  // a file is rotated before it grows past this
  std::size_t old_files = 3;            // rotated files kept beside it
};

class Log {
 public:
  // Lines kept in memory; older ones are dropped (the file keeps them).
  static constexpr std::size_t kKeptLines = 20000;

  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void info(const std::string& text) { write(LogLevel::info, text); }
  void warning(const std::string& text) { write(LogLevel::warning, text); }
  void error(const std::string& text) { write(LogLevel::error, text); }
  void write(LogLevel level, const std::string& text);

  // Echo to standard error (on by default; tests turn it off).
  void set_echo(bool echo) { echo_ = echo; }
  // Writes every later line to this file as well, after a header line for
  // this run; an empty path stops that. Returns false, with the reason
  // logged, when the file cannot be used (the log goes on without it).
  bool set_file(const std::filesystem::path& path, LogFileLimits limits = {});

  // The latest lines, oldest first (at most kKeptLines).
  const std::deque<LogLine>& lines() const { return lines_; }
  // Lines written since the previous call (the console's `log`).
  std::vector<LogLine> take_new();
  // Every line written so far, counting those no longer kept.
  std::uint64_t written() const { return written_; }
  // The kept lines written after the first `mark` lines (a value of written()).
  std::vector<LogLine> since(std::uint64_t mark) const;
  // True when some kept line contains the text.
  bool contains(const std::string& text) const;
  void clear();

 private:
  struct File;
  std::deque<LogLine> lines_;
  std::uint64_t written_ = 0;
  std::uint64_t taken_ = 0;  // lines handed out by take_new, counted like written_
  bool echo_ = true;
  std::unique_ptr<File> file_;
};

}  // namespace engine
