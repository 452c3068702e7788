#pragma once
// The game's colours in Dear ImGui's packed form, for the UI and HUD painters.
#include <imgui.h>

#include <algorithm>

#include "platform/engine/math.h"

namespace front {

// `alpha_scale` fades the colour further (a panel's fade, a flash fading out).
inline ImU32 to_imgui(engine::Color c, float alpha_scale = 1) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alpha_scale, 0.0f, 1.0f)));
}

}  // namespace front
