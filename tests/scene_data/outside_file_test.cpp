// The reader every outside file goes through: regular files only, bounded,
// never waiting, every problem said.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/engine/scene_data.h"
#include "platform/engine/world.h"
#include "platform/files/outside_file.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own new folder, so files made by one test cannot be seen by another.
class OutsideFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "longshot-outside-XXXXXX").string();
    // mkdtemp replaces the X characters inside the string itself, so it needs writable storage,
    // and dir must be set afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  // The temporary stream is destroyed at the end of its statement, which closes the file before
  // the path is returned. Binary mode keeps the byte count equal to the text's length, which the
  // limit cases depend on.
  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }
  fs::path dir;
};

TEST_F(OutsideFile, ReadsOnlyRegularFilesWithinTheLimit) {
  // A null problem means the read must succeed. If text is null as well, only the size is
  // compared, and it must equal the limit. The file is made by a function so that it appears only
  // when its case runs.
  struct Case {
    const char* name;
    std::function<fs::path()> make;
    std::size_t limit;
    const char* text;     // what is read, when it is
    const char* problem;  // otherwise
  };
  const Case cases[] = {
      {"a file", [&] { return write("a.json", "{}"); }, 64, "{}", nullptr},
      {"exactly at the limit", [&] { return write("b.json", std::string(64, 'x')); }, 64, nullptr, nullptr},
      {"an empty file", [&] { return write("c.json", ""); }, 64, "", nullptr},
      {"over the limit", [&] { return write("d.json", std::string(65, 'x')); }, 64, nullptr,
       "is larger than the limit of 64 bytes for this file"},
      {"over a limit in MiB", [&] { return write("e.json", std::string((1u << 20) + 1, 'x')); }, 1u << 20, nullptr,
       "is larger than the limit of 1 MiB for this file"},
      {"missing", [&] { return dir / "none.json"; }, 64, nullptr, "no such file"},
      {"a folder",
       [&] {
         fs::create_directories(dir / "folder.json");
         return dir / "folder.json";
       },
       64, nullptr, "is a folder, not a regular file"},
      {"a pipe with no writer",
       [&] {
         // Opening a pipe for reading normally blocks until a writer appears, so a reader that did
         // not guard against this would hang the test here.
         EXPECT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);
         return dir / "fifo.json";
       },
       64, nullptr, "is a pipe, not a regular file"},
      {"an endless device", [] { return fs::path("/dev/zero"); }, 64, nullptr, "is a device, not a regular file"},
      {"a link to a device",
       [&] {
         // The expected message names a device and not a link, so the kind is judged on the link's
         // target.
         fs::create_symlink("/dev/zero", dir / "zero.json");
         return dir / "zero.json";
       },
       64, nullptr, "is a device, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = c.make();
    std::string problem;
    const std::optional<std::string> text = platform::read_outside_file(file, problem, c.limit);
    if (c.problem) {
      EXPECT_FALSE(text);
      EXPECT_EQ(problem, c.problem);
    } else {
      ASSERT_TRUE(text) << problem;
      if (c.text) EXPECT_EQ(*text, c.text);
      else EXPECT_EQ(text->size(), c.limit);
    }
  }
}

// Files under /proc report a size of 0 although they have content, so the reader cannot rely on
// the reported size. The second read shows that the limit applies to the bytes actually found.
TEST_F(OutsideFile, KernelFilesThatClaimNoSizeAreReadToTheirEnd) {
  std::string problem;
  const std::optional<std::string> text = platform::read_outside_file("/proc/self/status", problem);
  ASSERT_TRUE(text) << problem;
  EXPECT_NE(text->find("Pid:"), std::string::npos);
  EXPECT_FALSE(platform::read_outside_file("/proc/self/status", problem, 16));
  EXPECT_EQ(problem, "is larger than the limit of 16 bytes for this file");
}

TEST_F(OutsideFile, ASceneFileThatIsNotARegularFileIsRefusedByName) {
  fs::create_directories(dir / "scene.json");
  for (const fs::path& file : {dir / "scene.json", fs::path("/dev/zero")}) {
    engine::World world;
    world.log().set_echo(false);
    std::string error;
    // Starts true so that a builder that never runs fails the check below.
    bool ok = true;
    world.scenes().register_scene(0, "Test", [&](engine::World& w, engine::Scene& s) {
      ok = engine::load_scene_file(w, s, file, &error);
    });
    world.scenes().load_now(0);
    EXPECT_FALSE(ok);
    // rfind with position 0 matches only at the start. The shared prefix is enough, as one file is
    // a folder and the other a device.
    EXPECT_EQ(error.rfind(file.string() + ": is a ", 0), 0u) << error;
  }
}

}  // namespace
