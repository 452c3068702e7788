#pragma once
// The engine log: plain messages exactly as given, to standard error and an
// optional log file, and kept in memory for tests and the console's `log`.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { info, warning, error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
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
  // Append every line to this file as well; an empty path stops that.
  bool set_file(const std::filesystem::path& path);

  const std::vector<LogLine>& lines() const { return lines_; }
  // Lines written since the previous call (the console's `log`).
  std::vector<LogLine> take_new();
  // True when some line written so far contains the text.
  bool contains(const std::string& text) const;
  void clear();

 private:
  std::vector<LogLine> lines_;
  size_t taken_ = 0;
  bool echo_ = true;
  std::FILE* file_ = nullptr;
};

}  // namespace engine
