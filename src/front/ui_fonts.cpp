#include "front/ui_fonts.h"

#include <imgui.h>

#include <fstream>

namespace front {

std::vector<std::filesystem::path> font_candidates(const std::filesystem::path& list_file) {
  std::vector<std::filesystem::path> out;
  std::ifstream in(list_file);
  std::string line;
  while (std::getline(in, line)) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const auto last = line.find_last_not_of(" \t\r");
    std::filesystem::path file = line.substr(first, last - first + 1);
    out.push_back(file.is_absolute() ? file : list_file.parent_path() / file);
  }
  return out;
}

ImFont* load_ui_font(const std::filesystem::path& list_file, std::string& loaded) {
  for (const std::filesystem::path& file : font_candidates(list_file)) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    if (ImFont* font = ImGui::GetIO().Fonts->AddFontFromFileTTF(file.string().c_str(), kUiFontPixels)) {
      loaded = file.string();
      return font;
    }
  }
  return nullptr;
}

}  // namespace front
