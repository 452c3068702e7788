// The menu scene as the player meets it: start-up states of the profile,
// panels, the back key, scrolling, the mission start and the quit path.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

#include "menu_fixture.h"
#include "progression/links.h"

namespace {

using test::MenuScene;

// Overlay i belongs to mission i + 2, since mission 1 has no lock. Tests that pair an overlay with
// its entry depend on this order.
const char* const kLocks[] = {"Lock2", "Lock3", "Lock4", "Lock5", "Lock6", "Lock7", "Lock8"};

std::string lock_path(int i) { return std::string("Canvas/LevelSelection/EntriesView/Entries/") + kLocks[i]; }

// A stored LockLevel and how many overlays, counted from the front of kLocks, it should hide.
struct LockCase {
  int lock_level;
  int unlocked_overlays;
};

class MenuLocks : public MenuScene, public ::testing::WithParamInterface<LockCase> {};

TEST_P(MenuLocks, LockLevelHidesTheOverlaysOfTheUnlockedMissions) {
  const LockCase c = GetParam();
  // Written before the menu loads, because the overlays are set from the profile during start-up.
  start([&](engine::SettingsStore& s) { s.set_int("LockLevel", c.lock_level); });
  // With one overlay unlocked, Lock2 is hidden and Lock3 to Lock8 stay active.
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(world->find_object(lock_path(i))->active_self(), i >= c.unlocked_overlays) << kLocks[i];
  // Matters most for the level beyond the list, where counting past the last overlay would be
  // reported as an error.
  EXPECT_FALSE(logged_errors()) << log_text();
}

// Nothing unlocked, the first overlay, exactly all seven, and a stored level of 12 that is larger
// than the list and still hides just the seven.
INSTANTIATE_TEST_SUITE_P(Levels, MenuLocks,
                         ::testing::Values(LockCase{0, 0}, LockCase{1, 1}, LockCase{7, 7}, LockCase{12, 7}));

TEST_F(MenuScene, ClaimPlaysTheClaimSound) {
  // Started without the FirstTime key, so the reward is still unclaimed.
  start();
  const size_t before = sounds().size();  // the menu music
  click("Canvas/Claimpanel/ClaimButton");
  // Exactly one new clip: the claim sound replaces the usual button click and does not play on top
  // of it.
  ASSERT_EQ(sounds().size(), before + 1);
  EXPECT_EQ(sounds().back(), "claim");
}

TEST_F(MenuScene, PanelsOpenAndCloseWithAClickEach) {
  start(reward_claimed);
  // Clips from start-up, such as the menu music, are already in the journal, so the clicks are
  // counted from here.
  const size_t before = sounds().size();
  click("Canvas/MainMenu/PlayButton");
  EXPECT_TRUE(shown("Canvas/LevelSelection"));
  EXPECT_FALSE(shown("Canvas/MainMenu"));
  click("Canvas/LevelSelection/BackButton");
  EXPECT_TRUE(shown("Canvas/MainMenu"));
  EXPECT_FALSE(shown("Canvas/LevelSelection"));
  click("Canvas/MainMenu/SettingsButton");
  EXPECT_TRUE(shown("Canvas/SettingsPanel"));
  click("Canvas/SettingsPanel/BackButton");
  EXPECT_FALSE(shown("Canvas/SettingsPanel"));
  click("Canvas/MainMenu/ExitButton");
  EXPECT_TRUE(shown("Canvas/QuitDialog"));
  click("Canvas/QuitDialog/NoButton");
  EXPECT_FALSE(shown("Canvas/QuitDialog"));
  EXPECT_TRUE(shown("Canvas/MainMenu"));
  const auto played = sounds();
  // Six clicks, six clips. A handler bound twice, or a panel that played its own sound, would
  // raise the count.
  EXPECT_EQ(played.size() - before, 6u);
  for (size_t i = before; i < played.size(); ++i) EXPECT_EQ(played[i], "button_click");
  EXPECT_FALSE(logged_errors()) << log_text();
}

// The back key opens the quit dialog without a click.
TEST_F(MenuScene, BackKeyOpensTheQuitDialogSilently) {
  start(reward_claimed);
  const size_t before = sounds().size();
  world->input().press("escape");
  world->step();
  world->input().release("escape");
  world->step();
  EXPECT_TRUE(shown("Canvas/QuitDialog"));
  EXPECT_EQ(sounds().size(), before);
}

TEST_F(MenuScene, ScrollingEndsExactlyOnTheClampedTarget) {
  start(reward_claimed);
  click("Canvas/MainMenu/PlayButton");
  auto& bar = component<engine::Scrollbar>("Canvas/LevelSelection/LevelScrollbar");
  click("Canvas/LevelSelection/NextButton");
  // The scroll is under way as soon as the click returns, before any frame has run.
  EXPECT_TRUE(gm().MoveSlider());
  // About three frames, few enough to catch the list between its start and its target.
  world->run_seconds(0.05);
  const float partway = bar.value();
  EXPECT_GT(partway, 0.0f);
  EXPECT_LT(partway, gm().sliderMoveValue);
  // A press during the scroll re-targets from where the list is now.
  click("Canvas/LevelSelection/NextButton");
  world->run_seconds(3);
  EXPECT_FALSE(gm().MoveSlider());
  // The new target is counted from where the bar stood at the second press. Adding to the first
  // target would have ended at twice sliderMoveValue.
  EXPECT_FLOAT_EQ(bar.value(), partway + gm().sliderMoveValue);

  // At the ends the target stays inside 0..1.
  for (int i = 0; i < 6; ++i) {
    click("Canvas/LevelSelection/NextButton");
    world->run_seconds(3);
  }
  // Compared exactly, not nearly: the scroll has to land on the end itself, and the presses beyond
  // it must leave the bar there with no scroll still running.
  EXPECT_EQ(bar.value(), 1.0f);
  EXPECT_FALSE(gm().MoveSlider());
  for (int i = 0; i < 6; ++i) {
    click("Canvas/LevelSelection/PrevButton");
    world->run_seconds(3);
  }
  EXPECT_EQ(bar.value(), 0.0f);
  EXPECT_FALSE(gm().MoveSlider());
}

std::string entry_path(int mission) {
  return "Canvas/LevelSelection/EntriesView/Entries/Mission" + std::to_string(mission);
}

// The list shows four of the eight missions at a time; every way of moving
// its scrollbar moves the entries, and only entries inside the list's view
// can be seen and tapped.
TEST_F(MenuScene, TheMissionListMovesWithItsScrollbar) {
  // One way of moving the list and the entries it should leave in view. Index 0 of seen is mission
  // 1, hence the m - 1 below.
  struct Case {
    const char* name;
    std::function<void(engine::Scrollbar&)> move;
    std::array<bool, 8> seen;  // missions 1 to 8
  };
  // Builds a move that presses next n times. The returned function holds its own copy of n, so it
  // stays valid in the table after this call has ended.
  const auto next_presses = [this](int n) {
    return [this, n](engine::Scrollbar&) {
      for (int i = 0; i < n; ++i) {
        click("Canvas/LevelSelection/NextButton");
        // Each scroll finishes before the next press; a press in mid-scroll would aim from a point
        // between two entries.
        world->run_seconds(3);
      }
    };
  };
  // Four of the eight entries are out of view, so the full range of the bar is four entries long.
  // At 0.5 the list has moved by two and shows missions 3 to 6; one press of next moves it by one.
  const Case cases[] = {
      {"as the list opens", [](engine::Scrollbar&) {}, {1, 1, 1, 1, 0, 0, 0, 0}},
      {"one press of next", next_presses(1), {0, 1, 1, 1, 1, 0, 0, 0}},
      {"next pressed to the end", next_presses(6), {0, 0, 0, 0, 1, 1, 1, 1}},
      {"dragged half way", [](engine::Scrollbar& bar) { bar.set_value(0.5f); }, {0, 0, 1, 1, 1, 1, 0, 0}},
      {"dragged to the end", [](engine::Scrollbar& bar) { bar.set_value(1); }, {0, 0, 0, 0, 1, 1, 1, 1}},
      {"set without an event, then a frame",
       [this](engine::Scrollbar& bar) {
         // No event tells the list about this value, so the entries follow when the next frame
         // runs.
         bar.set_value_without_notify(1);
         world->step();
       },
       {0, 0, 0, 0, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case puts the list back at its start. All missions are open, so no lock
    // overlay takes the taps.
    start(all_missions_open);
    click("Canvas/MainMenu/PlayButton");
    auto& bar = component<engine::Scrollbar>("Canvas/LevelSelection/LevelScrollbar");
    c.move(bar);
    const engine::UiBox view = component<engine::UiRect>("Canvas/LevelSelection/EntriesView").canvas_box();
    EXPECT_GE(view.x, 0);
    EXPECT_LE(view.x + view.width, engine::kCanvasWidth);
    for (int m = 1; m <= 8; ++m) {
      const engine::UiBox box = component<engine::UiRect>(entry_path(m)).canvas_box();
      // The slack of 0.01 lets an entry that is flush with the edge count as inside despite
      // rounding in the layout.
      const bool inside = box.x >= view.x - 0.01f && box.x + box.width <= view.x + view.width + 0.01f;
      const bool outside = box.x >= view.x + view.width || box.x + box.width <= view.x;
      // At these positions an entry is wholly in view or wholly out of it; one that straddles the
      // edge is neither and fails.
      EXPECT_TRUE(inside || outside) << "mission " << m << " is cut by the edge of the view";
      EXPECT_EQ(inside, c.seen[m - 1]) << "mission " << m;
      const auto* button = &component<engine::Button>(entry_path(m));
      // Asks what a tap on the entry's centre would reach. For an entry out of view the answer
      // must be something other than its button, although the button still exists at that place.
      EXPECT_EQ(engine::ui_tap_target(engine::ui_pick(*world, box.center())) == button, c.seen[m - 1])
          << "a tap on mission " << m;
    }
  }
}

// Whatever is locked and wherever the list stands, each control of the mission
// list takes its own taps: a lock overlay covers exactly its own entry.
TEST_F(MenuScene, NoLockOverlayCoversAControlOutsideItsEntry) {
  start(reward_claimed);
  click("Canvas/MainMenu/PlayButton");
  auto& bar = component<engine::Scrollbar>("Canvas/LevelSelection/LevelScrollbar");
  // At 0.3 the list has moved 1.2 entries and stands between two steps, so overlays are also tried
  // where the edge of the view cuts an entry.
  for (const float value : {0.0f, 0.3f, 0.5f, 1.0f}) {
    SCOPED_TRACE("scrollbar at " + std::to_string(value));
    bar.set_value(value);
    for (const char* control : {"PrevButton", "NextButton", "BackButton", "LevelScrollbar"}) {
      engine::GameObject& o = *world->find_object(std::string("Canvas/LevelSelection/") + control);
      engine::GameObject* picked = engine::ui_pick(*world, o.get_component<engine::UiRect>()->canvas_box().center());
      ASSERT_NE(picked, nullptr) << control;
      // A direct child of the control counts as the control itself; anything else on top would
      // take its taps.
      EXPECT_TRUE(picked == &o || picked->transform().parent() == &o.transform())
          << control << " is covered by " << picked->path();
    }
    // Overlay i is held against the entry of mission i + 2, and the boxes must match exactly at
    // each scroll position, which shows that the two move together.
    for (int i = 0; i < 7; ++i) {
      const auto lock = component<engine::UiRect>(lock_path(i)).canvas_box();
      const auto entry = component<engine::UiRect>(entry_path(i + 2)).canvas_box();
      EXPECT_EQ(lock.x, entry.x) << kLocks[i];
      EXPECT_EQ(lock.y, entry.y) << kLocks[i];
      EXPECT_EQ(lock.width, entry.width) << kLocks[i];
      EXPECT_EQ(lock.height, entry.height) << kLocks[i];
    }
  }
}

TEST_F(MenuScene, AMissionEntryRecordsTheMissionAndHandsOverTwoSecondsLater) {
  start(all_missions_open);
  click("Canvas/MainMenu/PlayButton");
  click("Canvas/LevelSelection/EntriesView/Entries/Mission8");
  // The choice is stored during the click itself, before any frame runs.
  EXPECT_EQ(prefs().get_int("LevelLoad"), 8);
  EXPECT_EQ(sounds().back(), "level_button");
  EXPECT_TRUE(shown("Canvas/LoadingBars/Mission8"));
  EXPECT_TRUE(component<engine::Animator>("Canvas/LoadingBars/Mission8/Fill").enabled());
  // Just short of the two seconds, the list must still be there. The 0.2 that follows takes the
  // clock to 2.1 and past the handover.
  world->run_seconds(1.9);
  EXPECT_TRUE(shown("Canvas/LevelSelection"));
  world->run_seconds(0.2);
  EXPECT_FALSE(shown("Canvas/LevelSelection"));
  EXPECT_TRUE(shown("Canvas/Loading"));
  EXPECT_TRUE(shown("CutSceneManager"));
}

TEST_F(MenuScene, ALockedEntryCannotBeTapped) {
  start(reward_claimed);
  click("Canvas/MainMenu/PlayButton");
  world->step();
  // A tap where mission 2's entry is lands on its overlay.
  const auto& entry = component<engine::UiRect>("Canvas/LevelSelection/EntriesView/Entries/Mission2");
  // Goes through picking, as a finger does. The fixture's click calls the button directly and
  // would not notice an overlay lying over it.
  EXPECT_FALSE(engine::ui_click_at(*world, entry.canvas_box().center()));
  // The key is missing altogether, so the entry's handler did not run at all.
  EXPECT_FALSE(prefs().has_key("LevelLoad"));
  // Mission 1 is always open.
  const auto& first = component<engine::UiRect>("Canvas/LevelSelection/EntriesView/Entries/Mission1");
  EXPECT_TRUE(engine::ui_click_at(*world, first.canvas_box().center()));
  EXPECT_EQ(prefs().get_int("LevelLoad"), 1);
}

TEST_F(MenuScene, RateAndMoreGamesOpenTheConfiguredLinks) {
  start(reward_claimed);
  click("Canvas/MainMenu/RateButton");
  EXPECT_EQ(world->app().last_url(), progression::game_links().storePageLink);
  // Without this, the comparison above would also pass with no link configured and nothing opened.
  EXPECT_FALSE(world->app().last_url().empty());
  click("Canvas/MainMenu/MoreAppsButton");
  EXPECT_EQ(world->app().last_url(), progression::game_links().developerPageLink);
  EXPECT_FALSE(world->app().last_url().empty());
}

// Every handler the scene binds exists on its target.
TEST_F(MenuScene, EveryBindingReachesAHandler) {
  start();
  size_t bindings = 0;
  // Follows a binding in three steps: the target object, its component with the bound type name,
  // and the method of that name on the component's type.
  auto check = [&](const std::vector<engine::UiBinding>& list, const std::string& where) {
    for (const auto& b : list) {
      ++bindings;
      // An assertion in here leaves just this lambda, so the remaining lists are still checked.
      ASSERT_TRUE(b.target) << where;
      const engine::Component* receiver = nullptr;
      for (const auto& c : b.target->components())
        if (c->type_name() == b.component) receiver = c.get();
      ASSERT_NE(receiver, nullptr) << where << ": " << b.text();
      EXPECT_NE(receiver->type_info().method(b.method), nullptr) << where << ": " << b.text();
    }
  };
  for (auto* b : world->find_components<engine::Button>(true)) check(b->on_click, b->game_object().path());
  for (auto* s : world->find_components<engine::Slider>(true)) check(s->on_value_changed, s->game_object().path());
  for (auto* t : world->find_components<engine::Toggle>(true)) check(t->on_value_changed, t->game_object().path());
  // Keeps the test from passing on a scene that binds nothing.
  EXPECT_GT(bindings, 0u);
}

// The menu with its profile in a folder on disk, so that a test can read back what was saved.
class MenuSaving : public MenuScene {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time out of each other's folder. Whatever an
    // earlier process with the same id left there is removed first.
    dir = std::filesystem::temp_directory_path() / ("longshot_menu_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
  }
  void TearDown() override {
    // The world goes before the folder, because its profile lives there until it is destroyed.
    world.reset();
    std::filesystem::remove_all(dir);
  }
  void start_with_profile() {
    engine::WorldOptions options;
    options.profile_dir = dir;
    world = std::make_unique<engine::World>(options);
    world->log().set_echo(false);
    content::install(*world);
    // Stored before the scene loads, so the menu starts with the reward claimed and the profile
    // has a change to be saved.
    world->prefs().set_int("FirstTime", 1);
    ASSERT_TRUE(world->scenes().load_now(0));
    world->step();
  }
  // What a new run of the game would find on the disk.
  std::unique_ptr<engine::SettingsStore> reopen() {
    // A second store reads the file by itself, so values held only in the running world's memory
    // do not appear in it.
    return engine::SettingsStore::open(dir / std::string(engine::settings_file_name), {});
  }
  std::filesystem::path dir;
};

TEST_F(MenuSaving, ExitSavesAndQuitStoresTheSensitivityAndEnds) {
  start_with_profile();
  click("Canvas/MainMenu/ExitButton");
  // Opening the quit dialog saves already, before the player has answered it.
  EXPECT_FALSE(world->prefs().has_pending_changes());
  click("Canvas/QuitDialog/YesButton");
  EXPECT_TRUE(world->quit_requested());
  // Quitting stores the sensitivity, a new change made after the first save, so a second save has
  // to follow it.
  EXPECT_FALSE(world->prefs().has_pending_changes());
  // Opened while the world still exists, so what it finds was written by the quit path and not by
  // tearing the world down.
  auto store = reopen();
  EXPECT_TRUE(store->has_key("FirstTime"));
  EXPECT_TRUE(store->has_key("Sensitivity"));
  EXPECT_FLOAT_EQ(store->get_float("Sensitivity"), world->prefs().get_float("Sensitivity"));
}

}  // namespace

namespace {

using test::MenuScene;

TEST_F(MenuScene, AShortSceneListIsReportedNotReadPastItsEnd) {
  start(reward_claimed);
  // Seven entries become six, with indexes 0 to 5, so the unlocking meets the end of the list at
  // index 6.
  gm().LockLevels.pop_back();
  // Calls the unlocking again by name, since start-up has already run it on the full list.
  gm().send_message("UnLockingLevels");
  EXPECT_TRUE(world->log().contains("Gamemanager.LockLevels has no element 6 (it has 6)")) << log_text();
}

// One links file and its outcome. The message is compared when loading fails and is empty for the
// good file.
struct LinksCase {
  const char* label;
  const char* text;  // nullptr: no file
  bool ok;
  const char* message;
};

class LinksFile : public ::testing::TestWithParam<LinksCase> {};

TEST_P(LinksFile, IsReadOrReportedWithItsNameAndKey) {
  const LinksCase c = GetParam();
  const auto file = std::filesystem::temp_directory_path() / ("longshot_links_" + std::to_string(::getpid()) + ".json");
  // A leftover file would spoil the case that expects none.
  std::filesystem::remove(file);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // loader opens the file.
  if (c.text) std::ofstream(file) << c.text;
  engine::World world;
  world.log().set_echo(false);
  EXPECT_EQ(content::load_links(world, file), c.ok);
  if (c.ok) {
    EXPECT_EQ(progression::game_links().storePageLink, "https://a.example/store");
    EXPECT_EQ(progression::game_links().developerPageLink, "https://a.example/dev");
  } else {
    // The report has to begin with the file's full path, so that it tells which file to correct.
    EXPECT_TRUE(world.log().contains(file.string() + ": " + c.message)) << c.label;
  }
  std::filesystem::remove(file);
}

// The malformed text has its closing brace as character 19, right where a value should begin, and
// that is the column reported. 1e999 is valid JSON but larger than a double can hold. Labels
// become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinksFile,
    ::testing::Values(
        LinksCase{"Good",
                  R"({"storePageLink": "https://a.example/store", "developerPageLink": "https://a.example/dev",
                      "promoLinkA": "https://a.example/a", "promoLinkB": "https://a.example/b",
                      "promoLinkC": "https://a.example/c"})",
                  true, ""},
        LinksCase{"Missing", nullptr, false, "no such file"},
        LinksCase{"Malformed", "{\"storePageLink\": }", false, "line 1, column 19"},
        LinksCase{"NumberPastDouble", R"({"storePageLink": 1e999})", false, "number overflow parsing '1e999'"},
        LinksCase{"NotAnObject", "[]", false, "expected an object of links"},
        LinksCase{"NotAString", R"({"storePageLink": 3, "developerPageLink": "https://a.example/dev"})", false,
                  "storePageLink: expected a link as a string"}),
    [](const ::testing::TestParamInfo<LinksCase>& info) { return std::string(info.param.label); });

// A folder once aborted the game (an exception escaped the reader) and a pipe
// hung its start.
TEST(LinksFileKinds, AFolderOrAPipeIsReportedAndNothingWaits) {
  const auto dir = std::filesystem::temp_directory_path() / ("longshot_links_kinds_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "folder.json");
  // Nothing ever writes to this pipe, so an ordinary open for reading would wait for good. The
  // loader has to look at the kind of file before it opens it.
  ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  for (const char* name : {"folder.json", "fifo.json"}) {
    engine::World world;
    world.log().set_echo(false);
    EXPECT_FALSE(content::load_links(world, dir / name));
    // Checks the wording up to the point where the two reports part, as the kind named after it
    // differs.
    EXPECT_TRUE(world.log().contains((dir / name).string() + ": is a ")) << name;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
