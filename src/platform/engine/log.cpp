#include "platform/engine/log.h"

#include <fcntl.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace engine {

namespace fs = std::filesystem;

namespace {

// What stands at `path` when it is something other than a plain file;
// empty when it is a plain file or nothing is there.
std::string not_a_file(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISFIFO(st.st_mode)) return "a named pipe";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a device";
}

fs::path free_aside_name(const fs::path& path) {
  for (int i = 1;; ++i) {
    fs::path candidate = path;
    candidate += i == 1 ? std::string(".kept") : ".kept-" + std::to_string(i);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
}

// Runs before the file sink opens `path` (at the start and at each
// rotation): anything but a plain file standing there is renamed aside, and
// the file is created without following a link or waiting on a pipe, so the
// sink's own open finds a plain file. Throws when that cannot be made so.
void make_plain_file(const fs::path& path, std::vector<std::string>& notes) {
  if (const std::string kind = not_a_file(path); !kind.empty()) {
    const fs::path aside = free_aside_name(path);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) throw std::runtime_error("it is " + kind + ", not a file, and could not be moved aside (" + ec.message() + ")");
    notes.push_back("Log: " + path.string() + " was " + kind + ", not a file: kept it as " + aside.string() +
                    " and started a new log");
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error(std::strerror(errno));
  struct stat st {};
  const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!plain) throw std::runtime_error("it is not a file");
}

spdlog::level::level_enum file_level(LogLevel level) {
  switch (level) {
    case LogLevel::warning: return spdlog::level::warn;
    case LogLevel::error: return spdlog::level::err;
    case LogLevel::info: break;
  }
  return spdlog::level::info;
}

}  // namespace

// The log file: an spdlog logger over a rotating file sink.
struct Log::File {
  std::shared_ptr<spdlog::logger> logger;
  std::vector<std::string> notes;  // what the open or a rotation kept aside, to be logged
  std::string failure;             // set when a write or rotation failed
};

Log::Log() = default;
Log::~Log() = default;

void Log::write(LogLevel level, const std::string& text) {
  lines_.push_back({level, text});
  ++written_;
  if (lines_.size() > kKeptLines) lines_.pop_front();
  if (echo_) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
  }
  if (!file_) return;
  file_->logger->log(file_level(level), spdlog::string_view_t(text.data(), text.size()));
  if (!file_->failure.empty()) {
    const std::string why = file_->failure;
    file_.reset();
    error("Cannot write the log file: " + why + "; the log goes on without it");
    return;
  }
  std::vector<std::string> notes;
  notes.swap(file_->notes);
  for (const std::string& note : notes) warning(note);
}

bool Log::set_file(const fs::path& path, LogFileLimits limits) {
  file_.reset();
  if (path.empty()) return true;
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  auto file = std::make_unique<File>();
  File* raw = file.get();
  try {
    spdlog::file_event_handlers handlers;
    handlers.before_open = [raw](const spdlog::filename_t& name) { make_plain_file(name, raw->notes); };
    handlers.after_open = [](const spdlog::filename_t&, std::FILE* stream) {
      struct stat st {};
      if (::fstat(::fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) throw std::runtime_error("it is not a file");
    };
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.string(), std::max<std::size_t>(1, limits.max_bytes),
                                                                      limits.old_files, false, handlers);
    file->logger = std::make_shared<spdlog::logger>("longshot", std::move(sink));
  } catch (const std::exception& e) {
    error("Cannot open the log file " + path.string() + ": " + e.what());
    for (const std::string& note : raw->notes) warning(note);
    return false;
  }
  file->logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
  file->logger->flush_on(spdlog::level::trace);  // every line reaches the disk as it is written
  file->logger->set_error_handler([raw](const std::string& message) { raw->failure = message; });
  file->logger->log(spdlog::level::info, "==== Longshot run started (process " + std::to_string(::getpid()) + ") ====");
  file_ = std::move(file);
  std::vector<std::string> notes;
  notes.swap(file_->notes);
  for (const std::string& note : notes) warning(note);
  return true;
}

std::vector<LogLine> Log::since(std::uint64_t mark) const {
  const std::uint64_t first_kept = written_ - lines_.size();
  const std::uint64_t from = std::max(mark, first_kept) - first_kept;
  if (from >= lines_.size()) return {};
  return {lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.end()};
}

std::vector<LogLine> Log::take_new() {
  std::vector<LogLine> out = since(taken_);
  taken_ = written_;
  return out;
}

bool Log::contains(const std::string& text) const {
  for (const auto& line : lines_)
    if (line.text.find(text) != std::string::npos) return true;
  return false;
}

void Log::clear() {
  lines_.clear();
  taken_ = written_;
}

}  // namespace engine
