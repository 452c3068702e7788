#pragma once
// The one reader for files that come from outside the program: data files,
// files in the player's profile, scripts. It reads only a regular file, never
// more than a limit, and never waits: a folder, a device, a pipe or a socket
// in a file's place is refused at once instead of hanging or filling memory.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Larger than any data file the game ships (the biggest scene is well under
// one MiB), small enough that a mistaken file cannot exhaust memory.
inline constexpr std::size_t kDataFileLimit = 64u << 20;  // bytes

// Reads `file` whole. On failure returns nothing and sets `error` to what is
// wrong, for the caller to put after the file's name ("data/ads.json: is a
// folder, not a regular file"): no such file, a folder, a device, a pipe or a
// socket, no permission, larger than `limit` bytes (the limit is named), or
// the system's own error.
std::optional<std::string> read_outside_file(const std::filesystem::path& file, std::string& error,
                                             std::size_t limit = kDataFileLimit);

// What stands at `file` when it is not a regular file ("a folder", "a
// device", "a pipe", "a socket", "another kind of file"), or nothing for a
// regular file or nothing at all. Follows symbolic links.
std::optional<std::string> not_a_regular_file(const std::filesystem::path& file);

// Whether `name` may become a file name inside a data folder (a level, a
// timeline): letters, digits, '_' and '-' only, so it cannot reach outside
// the folder or name a hidden file.
bool is_plain_file_name(std::string_view name);

}  // namespace platform
