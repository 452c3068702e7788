#include "platform/engine/log.h"

namespace engine {

Log::Log() = default;

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::write(LogLevel level, const std::string& text) {
  lines_.push_back({level, text});
  if (echo_) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
  }
  if (file_) {
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }
}

bool Log::set_file(const std::filesystem::path& path) {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (path.empty()) return true;
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  file_ = std::fopen(path.c_str(), "a");
  if (!file_) {
    error("Cannot open the log file " + path.string());
    return false;
  }
  return true;
}

std::vector<LogLine> Log::take_new() {
  std::vector<LogLine> out(lines_.begin() + static_cast<std::ptrdiff_t>(taken_), lines_.end());
  taken_ = lines_.size();
  return out;
}

bool Log::contains(const std::string& text) const {
  for (const auto& line : lines_)
    if (line.text.find(text) != std::string::npos) return true;
  return false;
}

void Log::clear() {
  lines_.clear();
  taken_ = 0;
}

}  // namespace engine
