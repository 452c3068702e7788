#pragma once
// The font the game's texts are drawn with: the first file of
// data/front/fonts.txt that is a usable font (one path a line, relative to
// that folder or absolute; '#' starts a comment), else ImGui's built-in font.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ImFont;

namespace front {

// Big enough that scaled-down texts stay sharp.
inline constexpr float kUiFontPixels = 40;

// The font files a list names, in order, resolved against the list's folder.
// A list that cannot be read adds one line to `problems` and names none.
std::vector<std::filesystem::path> font_candidates(const std::filesystem::path& list_file,
                                                   std::vector<std::string>& problems);

// What keeps `bytes` from being used as a font (not a font, cut short, a
// table missing or past the end), or nothing. Checked before ImGui sees a
// file: it asserts on data it cannot parse.
std::optional<std::string> font_problem(const std::string& bytes);

// Adds the first candidate that is a usable font to ImGui's atlas; null when
// none is. `loaded` names the file used; each file passed over adds a line
// to `problems`.
ImFont* load_ui_font(const std::filesystem::path& list_file, std::string& loaded, std::vector<std::string>& problems);

}  // namespace front
