#pragma once
// The ground's procedural texture, made once on the CPU: red holds fine
// detail (grass blades and clods), green large soft patches (where earth
// shows through). Both tile seamlessly, so the shader samples the texture
// at two scales in world space, which is far cheaper on a software
// renderer than noise computed per pixel.
#include <cstdint>
#include <vector>

namespace front {

inline constexpr int kGroundTextureSize = 256;

// size x size texels, RGBA, rows from the first; size a power of two.
std::vector<std::uint8_t> make_ground_texture(int size = kGroundTextureSize);

}  // namespace front
