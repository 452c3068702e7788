#pragma once
// Screenshots of the window: LONGSHOT_SCREENSHOT=FILE writes the picture
// as PNG after frame LONGSHOT_SCREENSHOT_FRAME (30 when unset) and then
// quits the game; `--screenshot FILE --after SECONDS` does the same after
// that much game time.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace front {

inline constexpr int kDefaultScreenshotFrame = 30;

struct ScreenshotRequest {
  std::filesystem::path file;
  int frame = kDefaultScreenshotFrame;  // displayed frames, from 1
  // When set, the picture waits for this much unscaled game time instead.
  std::optional<double> after_seconds;
};

// Reads the request from the two values (as the environment holds them;
// null when unset). No file: no request. A frame that is not a whole
// number from 1 up is refused with a message in `error`.
std::optional<ScreenshotRequest> screenshot_request(const char* file, const char* frame, std::string& error);

// OpenGL reads rows bottom first; PNG writes them top first.
void flip_rows(std::vector<std::uint8_t>& pixels, int width, int height, int channels);

// Reads the current framebuffer (RGB) and writes it to `file`. Returns
// false with the reason in `error`.
bool write_screenshot(const std::filesystem::path& file, int width, int height, std::string& error);

}  // namespace front
