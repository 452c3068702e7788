#pragma once

// Helpers shared by the settings store tests: a scratch folder, a log
// collector and a way to run code in a child process that then "crashes".

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/settings_store.h"

namespace store_test {

namespace fs = std::filesystem;

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "longshot-store-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct LogLines {
  std::vector<std::string> lines;
  engine::LogSink sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
  int count_containing(const std::string& text) const {
    int n = 0;
    for (const auto& line : lines) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
};

// A store file, "prefs.db", in a scratch folder of its own, and the log
// lines its opens write. Tests of one store use it as their fixture; tests
// that go through a table of cases make one for each case.
struct StoreInFolder {
  ScratchDir dir;
  LogLines log;
  fs::path file() const { return dir.path() / "prefs.db"; }
  // Where an unreadable store file is kept aside the first time.
  fs::path aside() const { return dir.path() / "prefs.db.unreadable-1"; }
  std::unique_ptr<engine::SettingsStore> open_store() { return engine::SettingsStore::open(file(), log.sink()); }
};

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A crash of the program: nothing after it runs (no destructors, no atexit).
[[noreturn]] inline void crash_now() {
  raise(SIGKILL);
  _exit(3);
}

// Runs `body` in a forked child, which must end by calling crash_now(); the
// child exits with status 2 instead when `body` returns.
inline void run_in_crashing_child(const std::function<void()>& body) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    body();
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child failed before the crash";
}

}  // namespace store_test
