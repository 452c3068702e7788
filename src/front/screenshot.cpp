/*
 * Turns two text settings into a screenshot request, and saves the current OpenGL framebuffer as
 * an RGB PNG. Saving reads the pixels into memory, flips the rows in place, then encodes them
 * straight into an open file. It needs a current GL context, and the picture must still be in the
 * framebuffer being read. Failures come back as text in `error`, which is left untouched on
 * success.
 */
#include "front/screenshot.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace front {

std::optional<ScreenshotRequest> screenshot_request(const char* file, const char* frame, std::string& error) {
  // No file is not an error: `error` stays as it was, which tells this empty result from a refused
  // frame.
  if (!file || !*file) return std::nullopt;
  ScreenshotRequest request;
  request.file = file;
  if (frame && *frame) {
    const char* end = frame + std::strlen(frame);
    int n = 0;
    const auto [ptr, ec] = std::from_chars(frame, end, n);
    // from_chars stops at the first non-digit, so "30x" parses as 30 but leaves ptr short of end
    // and is refused.
    if (ec != std::errc() || ptr != end || n < 1) {
      error = std::string("LONGSHOT_SCREENSHOT_FRAME must be a whole number from 1 up, not \"") + frame + "\"";
      return std::nullopt;
    }
    request.frame = n;
  }
  return request;
}

void flip_rows(std::vector<std::uint8_t>& pixels, int width, int height, int channels) {
  if (width <= 0 || height <= 0 || channels <= 0) return;
  const size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
  if (pixels.size() < row * static_cast<size_t>(height)) return;
  // With 5 rows this swaps 0 with 4 and 1 with 3; the middle row stays.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(top)),
                     pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(top + 1)),
                     pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(bottom)));
}

bool write_screenshot(const std::filesystem::path& file, int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "the window has no pixels to save";
    return false;
  }
  constexpr int channels = 3;
  std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * channels);
  // GL pads rows to 4 bytes by default: a 5-pixel row of 15 bytes would take 16 and overrun the
  // tightly sized buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  flip_rows(pixels, width, height, channels);
  // Opened here rather than by the PNG writer, so a failure can say why.
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) {
    error = "cannot write the screenshot " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  const auto put = [](void* context, void* data, int size) {
    std::fwrite(data, 1, static_cast<size_t>(size), static_cast<std::FILE*>(context));
  };
  const bool encoded = stbi_write_png_to_func(put, out, width, height, channels, pixels.data(), width * channels) != 0;
  // The callback drops fwrite's result, but the stream's error flag is sticky, so one check covers
  // every chunk.
  const bool written = !std::ferror(out);
  const int write_errno = errno;
  if (std::fclose(out) != 0 || !written || !encoded) {
    error = "cannot write the screenshot " + file.string() + ": " +
            (encoded ? std::strerror(write_errno) : "the picture could not be encoded");
    return false;
  }
  return true;
}

}  // namespace front
