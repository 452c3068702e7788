/*
 * Turns a text list of font paths into one font in ImGui's atlas. load_ui_font walks the
 * candidates in list order, reads each file whole, has font_problem check the bytes and hands the
 * first that passes to ImGui. The checks run from cheap to costly: size, font header, table
 * directory, then stb_truetype's own setup. A file that fails adds a line to `problems` and the
 * walk goes on. An ImGui context must exist before load_ui_font gets that far, since it adds to
 * the atlas of ImGui::GetIO.
 */
#include "front/ui_fonts.h"

#include <imgui.h>
#include <stb_truetype.h>

#include <cstdint>
#include <cstring>
#include <sstream>

#include "platform/files/outside_file.h"

namespace front {

namespace {

// The high byte comes first: 00 01 02 03 reads as 0x00010203. Each byte passes through unsigned
// char because a plain char from 0x80 up may be negative and would fill the higher bits with ones.
// The caller makes sure that at + 3 is inside `b`.
std::uint32_t big_endian32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// The font reader trusts every offset in the file, so the table directory of
// the first font is checked against the file's size before it sees the data.
std::optional<std::string> table_problem(const std::string& bytes, std::size_t font_offset) {
  if (bytes.size() < font_offset + 12) return "too short for a font";
  const std::size_t tables = static_cast<std::size_t>(static_cast<unsigned char>(bytes[font_offset + 4])) << 8 |
                             static_cast<unsigned char>(bytes[font_offset + 5]);
  // A 12-byte header, then 16 bytes a table: 10 tables at offset 0 need 172 bytes. The loop below
  // reads its entries without further bounds checks because of this test.
  if (bytes.size() < font_offset + 12 + tables * 16) return "its table list is cut short";
  bool cmap = false, head = false, hhea = false, hmtx = false, glyf = false, loca = false, cff = false;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t entry = font_offset + 12 + i * 16;
    const std::string tag = bytes.substr(entry, 4);
    const std::uint64_t offset = big_endian32(bytes, entry + 8);
    const std::uint64_t length = big_endian32(bytes, entry + 12);
    // The sum is made in 64 bits, so two large 32-bit values cannot wrap round to a small one and
    // pass. A table that ends exactly at the end of the file is accepted.
    if (offset + length > bytes.size()) return "its " + tag + " table lies past the end of the file";
    cmap |= tag == "cmap";
    head |= tag == "head";
    hhea |= tag == "hhea";
    hmtx |= tag == "hmtx";
    glyf |= tag == "glyf";
    loca |= tag == "loca";
    cff |= tag == "CFF ";
  }
  // Outlines may come in either form: glyf together with loca, or CFF alone.
  if (!(cmap && head && hhea && hmtx && ((glyf && loca) || cff))) return "a table every font needs is missing";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> font_problem(const std::string& bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 12) return "too short for a font";
  const int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0) return "not a TrueType or OpenType font";
  if (auto problem = table_problem(bytes, static_cast<std::size_t>(offset))) return problem;
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, data, offset)) return "not a font the UI can draw with";
  return std::nullopt;
}

std::vector<std::filesystem::path> font_candidates(const std::filesystem::path& list_file,
                                                   std::vector<std::string>& problems) {
  std::vector<std::filesystem::path> out;
  std::string problem;
  const std::optional<std::string> list = platform::read_outside_file(list_file, problem);
  if (!list) {
    problems.push_back(list_file.string() + ": " + problem);
    return out;
  }
  std::istringstream in(*list);
  std::string line;
  while (std::getline(in, line)) {
    // The cut is made at the first '#' anywhere in the line, so a comment may follow a path, but a
    // path cannot contain '#'.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    // '\r' counts as blank, so a list with Windows line endings gives the same paths.
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const auto last = line.find_last_not_of(" \t\r");
    std::filesystem::path file = line.substr(first, last - first + 1);
    out.push_back(file.is_absolute() ? file : list_file.parent_path() / file);
  }
  return out;
}

ImFont* load_ui_font(const std::filesystem::path& list_file, std::string& loaded, std::vector<std::string>& problems) {
  for (const std::filesystem::path& file : font_candidates(list_file, problems)) {
    std::string problem;
    std::optional<std::string> bytes = platform::read_outside_file(file, problem);
    if (bytes) {
      if (auto bad = font_problem(*bytes)) problem = *bad;
    }
    // An empty `problem` is taken to mean that `bytes` holds a checked font, so a failed read has
    // to leave its reason there.
    if (!problem.empty()) {
      problems.push_back(file.string() + ": " + problem + "; trying the next font");
      continue;
    }
    // The atlas owns and frees the copy.
    void* data = IM_ALLOC(bytes->size());
    std::memcpy(data, bytes->data(), bytes->size());
    if (ImFont* font =
            ImGui::GetIO().Fonts->AddFontFromMemoryTTF(data, static_cast<int>(bytes->size()), kUiFontPixels)) {
      loaded = file.string();
      return font;
    }
  }
  return nullptr;
}

}  // namespace front
