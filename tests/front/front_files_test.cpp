// The window's own data files: fonts are checked before the UI library sees
// them (it asserts on data it cannot parse, which aborted the window), and
// the sprite palette is read with the bounds of every outside file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "front/sprite_palette.h"
#include "front/ui_fonts.h"

namespace {

namespace fs = std::filesystem;

// A font directory with one table that lies past the end of the file.
std::string header_with_a_table_past_the_end() {
  std::string b("\x00\x01\x00\x00\x00\x01\x00\x10\x00\x00\x00\x00", 12);
  b += "cmap";
  b += std::string("\x00\x00\x00\x00\x00\x00\x00\x1c\x00\x00\x10\x00", 12);  // offset 28, length 4096
  return b + std::string(8, '\0');
}

TEST(UiFonts, OnlyWholeFontsAreHandedToTheUi) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;
  };
  const Case cases[] = {
      {"empty", "", "too short for a font"},
      {"a text file", "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin\n",
       "not a TrueType or OpenType font"},
      {"a table past the end", header_with_a_table_past_the_end(), "its cmap table lies past the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(front::font_problem(c.bytes), std::optional<std::string>(c.problem));
  }
}

TEST(UiFonts, ARealFontPassesAndItsTruncatedCopyDoesNot) {
  const fs::path file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(file)) GTEST_SKIP() << "no DejaVu font on this machine";
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(front::font_problem(bytes), std::nullopt);
  EXPECT_NE(front::font_problem(bytes.substr(0, bytes.size() / 2)), std::nullopt);
}

TEST(UiFonts, AListThatIsNotAFileNamesNoFontAndSaysWhy) {
  std::vector<std::string> problems;
  EXPECT_TRUE(front::font_candidates("/dev/zero", problems).empty());
  EXPECT_EQ(problems, std::vector<std::string>{"/dev/zero: is a device, not a regular file"});
}

TEST(SpritePaletteFile, AnEndlessDeviceIsRefusedAndSpritesKeepPlainColours) {
  std::vector<std::string> problems;
  front::SpritePalette::load("/dev/zero", problems);
  EXPECT_EQ(problems,
            std::vector<std::string>{"/dev/zero: is a device, not a regular file; sprites draw in plain colours"});
}

}  // namespace
