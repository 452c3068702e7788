#pragma once
// The font the game's texts are drawn with: the first file of
// data/front/fonts.txt that loads (one path a line, relative to that folder
// or absolute; '#' starts a comment), else ImGui's built-in font.
#include <filesystem>
#include <string>
#include <vector>

struct ImFont;

namespace front {

// Big enough that scaled-down texts stay sharp.
inline constexpr float kUiFontPixels = 40;

// The font files a list names, in order, resolved against the list's folder.
std::vector<std::filesystem::path> font_candidates(const std::filesystem::path& list_file);

// Adds the first candidate that loads to ImGui's atlas; null when none does.
// `loaded` names the file used.
ImFont* load_ui_font(const std::filesystem::path& list_file, std::string& loaded);

}  // namespace front
