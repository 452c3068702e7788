// The autoplay through the menu: from a fresh profile it claims the reward
// and starts mission 1; with more missions unlocked it scrolls the list down
// to the highest one and starts that.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/console.h"
#include "app/headless_runner.h"
#include "platform/engine/log.h"
#include "platform/engine/settings_store.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class AutoplayTest : public test::TempFolderTest {
 protected:
  app::RunOptions options() const {
    app::RunOptions o;
    o.headless = true;
    o.quiet = true;
    o.profile_dir = dir;
    return o;
  }

  std::string run(const app::RunOptions& o, const std::string& script) const {
    std::istringstream in(script);
    std::ostringstream out, err;
    app::run_headless(o, in, out, err);
    return out.str() + err.str();
  }

  std::string autoplay() const {
    app::RunOptions o = options();
    o.autoplay = true;
    return run(o, {});
  }

  int pref(const std::string& key) const {
    auto store = engine::SettingsStore::open(dir / std::string(engine::settings_file_name), {});
    return store->get_int(key, -1);
  }
};

TEST_F(AutoplayTest, AFreshProfileClaimsTheRewardAndStartsMissionOne) {
  const std::string out = autoplay();
  EXPECT_NE(out.find("mission 1: "), std::string::npos) << out;
  EXPECT_EQ(pref("Cash"), 25) << out;
  EXPECT_EQ(out.find("did not start"), std::string::npos) << out;
}

TEST_F(AutoplayTest, TheHighestUnlockedMissionStartsEvenBelowTheFold) {
  for (int unlocked : {4, 6, 8}) {
    SCOPED_TRACE(unlocked);
    app::RunOptions o = options();
    o.script = "-";
    run(o, "pref set-int FirstTime 1\npref set-int LockLevel " + std::to_string(unlocked) + "\n");
    const std::string out = autoplay();
    EXPECT_NE(out.find("mission " + std::to_string(unlocked) + ": "), std::string::npos) << out;
    EXPECT_EQ(out.find("did not start"), std::string::npos) << out;
  }
}

}  // namespace
