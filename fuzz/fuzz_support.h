#pragma once
// Helpers shared by the fuzz targets: a private temporary folder per process,
// files written from fuzz input, and a loud stop when a loader breaks one of
// its promises (libFuzzer reports the abort with the input that caused it).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/engine/log.h"

namespace fuzz {

// The temporary folder of this process, removed when the process ends
// normally. The path is never freed: the exit handler may run after the
// destructors of other statics.
inline const std::filesystem::path& temp_dir() {
  static const std::filesystem::path* dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "longshot-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("longshot fuzz: cannot make a temporary folder");
      std::abort();
    }
    return new std::filesystem::path(pattern);
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*dir, ec);
    });
    return true;
  }();
  (void)cleanup;
  return *dir;
}

// An empty folder `name` inside the temporary folder (emptied if it exists).
inline std::filesystem::path fresh_dir(std::string_view name) {
  const std::filesystem::path dir = temp_dir() / std::string(name);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir;
}

inline void write_file(const std::filesystem::path& file, const std::uint8_t* data, size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) {
    std::fprintf(stderr, "longshot fuzz: cannot write %s\n", file.c_str());
    std::abort();
  }
}

inline std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stops the run when a promise of the code under test is broken.
inline void require(bool ok, std::string_view what) {
  if (ok) return;
  std::fprintf(stderr, "longshot fuzz: broken promise: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

// True when some log line contains `text`.
inline bool logged(const engine::Log& log, std::string_view text) {
  for (const engine::LogLine& line : log.lines())
    if (line.text.find(text) != std::string::npos) return true;
  return false;
}

// Points the game at the data folder of the source tree (where the menu
// scene and the settings files live) unless the caller chose one.
inline void use_source_data_dir() {
#ifdef LONGSHOT_SOURCE_DATA_DIR
  setenv("LONGSHOT_DATA_DIR", LONGSHOT_SOURCE_DATA_DIR, 0);
#endif
}

}  // namespace fuzz
