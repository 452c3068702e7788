// The menu scene as the player meets it.
#include "menu_fixture.h"

namespace {

using test::MenuScene;

TEST_F(MenuScene, FreshProfileLoadsWithoutErrors) {
  start();
  EXPECT_FALSE(logged_errors()) << log_text();
  EXPECT_TRUE(shown("Canvas/MainMenu"));
}

}  // namespace
