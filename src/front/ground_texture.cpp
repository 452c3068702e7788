/*
 * Fills an RGBA buffer with repeating noise. For each texel, make_ground_texture sums layers of
 * tiling_noise, which blends four lattice values hashed from cell coordinates and the layer's
 * seed; byte then packs the sums into red and green. No state is kept between calls.
 */
#include "front/ground_texture.h"

#include <algorithm>
#include <cmath>

namespace front {

namespace {

// A lattice value in 0..1, the same for every run.
float lattice(int x, int y, int seed) {
  // Unsigned arithmetic wraps on overflow, so large products are well defined here.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Smooth value noise with `cells` lattice cells across the texture,
// wrapping at its edges so the texture tiles.
float tiling_noise(float u, float v, int cells, int seed) {
  const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // This curve is flat at both ends, so no crease shows where two cells meet.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  // With 8 cells, index 8 becomes 0, so the last cell blends into the first.
  const auto wrap = [&](int i) { return ((i % cells) + cells) % cells; };
  const auto at = [&](int i, int j) { return lattice(wrap(i), wrap(j), seed); };
  const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return top + (bottom - top) * sy;
}

std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

std::vector<std::uint8_t> make_ground_texture(int size) {
  std::vector<std::uint8_t> out(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Dividing by size rather than size - 1 leaves out u = 1, which would repeat the first
      // column.
      const float u = static_cast<float>(x) / static_cast<float>(size);
      const float v = static_cast<float>(y) / static_cast<float>(size);
      // The weights sum to 1, which keeps the result in 0..1.
      const float fine = 0.45f * tiling_noise(u, v, 8, 1) + 0.3f * tiling_noise(u, v, 32, 2) +
                         0.25f * tiling_noise(u, v, 128, 3);
      const float patch = 0.7f * tiling_noise(u, v, 4, 4) + 0.3f * tiling_noise(u, v, 16, 5);
      std::uint8_t* texel = &out[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
      texel[0] = byte(fine);
      texel[1] = byte(patch);
      texel[2] = 0;
      texel[3] = 255;
    }
  return out;
}

}  // namespace front
