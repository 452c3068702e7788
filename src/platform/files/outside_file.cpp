#include "platform/files/outside_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

std::optional<std::string> kind_of(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "another kind of file";
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t mib = 1u << 20;
  if (bytes >= mib && bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Closes the descriptor on every path out.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<std::string> not_a_regular_file(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return kind_of(info.st_mode);
}

std::optional<std::string> read_outside_file(const std::filesystem::path& file, std::string& error, std::size_t limit) {
  auto fail = [&](const std::string& what) -> std::optional<std::string> {
    error = what;
    return std::nullopt;
  };
  auto system_error = [&](const char* doing, int code) {
    return fail(code == ENOENT ? "no such file" : std::string(doing) + ": " + std::strerror(code));
  };

  // O_NONBLOCK: opening a pipe with no writer, or reading a device or a
  // kernel file that has nothing to give, returns at once instead of waiting.
  Descriptor in;
  in.fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in.fd < 0) return system_error("cannot be opened", errno);
  struct stat info {};
  if (::fstat(in.fd, &info) != 0) return system_error("cannot be read", errno);
  // Checked on the open file, so nothing can swap the file in between.
  if (auto kind = kind_of(info.st_mode)) return fail("is " + *kind + ", not a regular file");
  const std::string too_large = "is larger than the limit of " + size_text(limit) + " for this file";
  if (static_cast<std::uintmax_t>(info.st_size) > limit) return fail(too_large);

  // The size from fstat is a hint only (kernel files say 0, a file may grow
  // while it is read): read until the end, one byte past the limit at most.
  std::string text;
  text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  while (true) {
    const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return fail("has nothing to read now (not an ordinary file)");
      return system_error("cannot be read", errno);
    }
    if (text.size() + static_cast<std::size_t>(got) > limit) return fail(too_large);
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

}  // namespace platform
