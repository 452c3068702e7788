// The window's tools without a window: Escape as back on the menu's panels,
// the console's `screenshot` and `place`, the ad card's countdown line, the
// frame-time figures, the sky palette, and the window's focus and minimise.
#include <gtest/gtest.h>

#include <fstream>

#include "app/console.h"
#include "engine/fixture.h"
#include "front/ad_overlay.h"
#include "front/hud.h"
#include "front/input.h"
#include "front/scene_view.h"
#include "front/sky_palette.h"
#include "front/window_tools.h"
#include "menu/menu_fixture.h"
#include "platform/engine/rendering.h"

using namespace front;

namespace {

class MenuPanels : public test::MenuScene {
 protected:
  void SetUp() override {
    start(reward_claimed);
    // The console tests below rely on these commands; without this call the console would not know
    // `screenshot`, `place` or `frametimes`.
    register_window_commands();
  }
};

TEST_F(MenuPanels, EscapeGoesBackFromEveryPanelToTheMainMenu) {
  struct Case {
    const char* open;   // the button that opens the panel
    const char* panel;
  };
  // All rows share one world, so each must end on the main menu, where the next row finds its
  // button.
  const Case cases[] = {
      {"Canvas/MainMenu/PlayButton", "Canvas/LevelSelection"},
      {"Canvas/MainMenu/SettingsButton", "Canvas/SettingsPanel"},
      {"Canvas/MainMenu/ShopButton", "Canvas/GunSelectionPanel"},
      {"Canvas/MainMenu/ExitButton", "Canvas/QuitDialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    click(c.open);
    // A step lets the click take effect before the panel is looked for; the same holds after
    // Escape.
    world->step();
    ASSERT_TRUE(shown(c.panel));
    // True means Escape was used up by closing a panel. False, as on the main menu after the loop,
    // leaves the key to the game.
    EXPECT_TRUE(escape_back(*world));
    world->step();
    EXPECT_FALSE(shown(c.panel));
    EXPECT_TRUE(shown("Canvas/MainMenu"));
  }
  // On the main menu itself Escape is the game's: it opens the quit dialog.
  EXPECT_FALSE(escape_back(*world));
}

TEST_F(MenuPanels, ScreenshotNeedsTheWindowAndPlaceLoadsAFileIntoTheScene) {
  app::Console console(*world);
  EXPECT_EQ(console.execute("screenshot menu.png"),
            (std::vector<std::string>{"error: screenshot needs the window (this run has none)"}));
  // Asking for the service creates it, and its presence is what the command takes for a window.
  // That is why the same line fails before this call and succeeds after it.
  world->service<WindowRequests>();
  EXPECT_EQ(console.execute("screenshot menu.png"), (std::vector<std::string>{"ok"}));
  // The command only queues the path; no picture is taken in this test.
  EXPECT_EQ(world->service<WindowRequests>().screenshots, (std::vector<std::filesystem::path>{"menu.png"}));
  EXPECT_EQ(console.execute("screenshot"), (std::vector<std::string>{"error: usage: screenshot FILE"}));
  EXPECT_EQ(console.execute("frametimes times.txt"), (std::vector<std::string>{"ok"}));
  EXPECT_EQ(world->service<WindowRequests>().frame_times_file, std::filesystem::path("times.txt"));
  // "clear" is a keyword here and not a file name: it raises a flag in the requests.
  EXPECT_EQ(console.execute("frametimes clear"), (std::vector<std::string>{"ok"}));
  EXPECT_TRUE(world->service<WindowRequests>().clear_frame_times);
  EXPECT_EQ(console.execute("frametimes"), (std::vector<std::string>{"error: usage: frametimes FILE|clear"}));

  const auto file = std::filesystem::temp_directory_path() / ("longshot_place_" + std::to_string(::getpid()) + ".json");
  // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
  // closed before `place` reads it.
  std::ofstream(file) << R"({"objects": [{"name": "Crate", "components": [{"type": "MeshRenderer",
                           "fields": {"mesh": "named", "mesh_name": "crate"}}]}]})";
  EXPECT_EQ(console.execute("place " + file.string()), (std::vector<std::string>{"ok"}));
  EXPECT_NE(world->find_object("Crate"), nullptr);
  std::filesystem::remove(file);
  // The same command now names a file that is gone, and must answer with a single error line.
  const auto answer = console.execute("place " + file.string());
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_TRUE(app::Console::is_error(answer[0]));
}

TEST(AdCard, TheCountdownEndsInAnInvitationToClose) {
  struct Case {
    double seconds;
    bool rewarded;
    const char* text;
  };
  // Part seconds round up, so 0.2 still reads "1 second", in the singular, and "0 seconds" is
  // never shown. From zero down the text turns into the invitation, with its own wording for a
  // rewarded ad.
  const Case cases[] = {
      {5, false, "Ends in 5 seconds"},     {1, false, "Ends in 1 second"},
      {0.2, false, "Ends in 1 second"},    {0, false, "Close the ad with X"},
      {-1, false, "Close the ad with X"},  {3, true, "Reward in 3 seconds"},
      {0, true, "Reward earned - close the ad with X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ad_countdown_text(c.seconds, c.rewarded), c.text);
  }
}

TEST(FrameTimes, MedianAndNinetyNinthPercentileOfTheLatestFrames) {
  FrameTimes times(100);
  // With no frames yet the median is 0, not a read from an empty list.
  EXPECT_EQ(times.median(), 0);
  for (int i = 1; i <= 200; ++i) times.add(i);  // only 101..200 are kept
  EXPECT_EQ(times.size(), 100u);
  // Of 101..200 the 50th value is 150 and the 99th is 199. Both are frames that were really added:
  // the two middle values, 150 and 151, are not averaged.
  EXPECT_EQ(times.median(), 150);
  EXPECT_EQ(times.p99(), 199);
  EXPECT_EQ(stats_lines({16.5, 20.25, 42, 3, 1.5, 0.25})[0], "frame 16.50 ms (p99 20.25 ms)");
}

TEST(SkyPalette, ASceneShowsTheSkyItsTextureNamesAndBadEntriesAreReported) {
  std::vector<std::string> problems;
  // One good entry among two faulty ones: "bad" has a red of 2, outside 0 to 1, and "odd" has a
  // key that is not known. Each problem is reported with its path, and the good sky still loads.
  const SkyPalette skies = SkyPalette::parse(
      R"({"skies": {"sky_dusk": {"zenith": [0.2, 0.2, 0.4], "horizon": [0.9, 0.5, 0.3], "fog": 0.01},
                    "bad": {"zenith": [2, 0, 0]}, "odd": {"colour": [1, 1, 1]}}})",
      "skies.json", problems);
  EXPECT_EQ(problems, (std::vector<std::string>{"skies.json: skies.bad.zenith: expected [r, g, b] from 0 to 1",
                                                "skies.json: skies.odd.colour: unknown key"}));
  ASSERT_NE(skies.find("sky_dusk"), nullptr);
  EXPECT_EQ(skies.find("bad"), nullptr);

  engine::World world;
  auto& graphics = world.service<engine::Graphics>();
  auto material = std::make_shared<engine::Material>("sky");
  material->color = {0.1f, 0.2f, 0.3f, 1};
  graphics.set_skybox(material);
  EXPECT_EQ(scene_lighting(world, &skies).sky, material->color);  // no texture: the material's colour
  // The material is shared with graphics, so a texture set now shows without setting the skybox
  // again. The texture's name picks the palette entry, which then overrides the material's colour.
  material->set_texture("_Tex", std::make_shared<engine::Texture>("sky_dusk", engine::TextureKind::cube));
  const SceneLighting dusk = scene_lighting(world, &skies);
  // The zenith becomes the sky colour, with alpha filled in as 1.
  EXPECT_EQ(dusk.sky, (engine::Color{0.2f, 0.2f, 0.4f, 1}));
  EXPECT_FLOAT_EQ(dusk.fog_density, 0.01f);

  // The list still holds the two problems from the text above; they would count against the
  // shipped file.
  problems.clear();
  SkyPalette::load(content::data_dir() / "front" / "skies.json", problems);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
}

// Each row: the pause an ad holds before, the window's events in order, and
// whether the application is paused and focused after them.
TEST(WindowFocus, MinimiseAndFocusAreTheApplicationsPauseAndFocus) {
  // A minimise pauses but leaves focus alone, and losing focus does not pause. A restore lifts
  // only a pause that the minimise itself began, so an ad's pause survives. SDL sends the same
  // restored event after a maximise, which must not lift that pause either.
  const struct {
    const char* name;
    bool ad_paused;
    std::vector<Uint8> events;
    bool paused, focused;
  } cases[] = {
      {"minimised", false, {SDL_WINDOWEVENT_MINIMIZED}, true, true},
      {"minimised and restored", false, {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}, false, true},
      {"an ad's pause outlasts a minimise", true, {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}, true, true},
      {"restored from maximised", true, {SDL_WINDOWEVENT_MAXIMIZED, SDL_WINDOWEVENT_RESTORED}, true, true},
      {"focus lost", false, {SDL_WINDOWEVENT_FOCUS_LOST}, false, false},
      {"focus back", false, {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto world = test::make_world();
    InputDevices input;
    WindowFocus focus;
    // The ad's pause comes before the events, so that the minimise finds the world already paused.
    if (c.ad_paused) world->set_paused(true);
    for (Uint8 event : c.events) focus.handle(event, *world, input);
    EXPECT_EQ(world->app().paused(), c.paused);
    EXPECT_EQ(world->app().focused(), c.focused);
  }
}

TEST(WindowFocus, LosingFocusLetsGoOfHeldInput) {
  auto world = test::make_world();
  InputDevices input;
  WindowFocus focus;
  SDL_Event fire{};
  fire.type = SDL_MOUSEBUTTONDOWN;
  fire.button.button = SDL_BUTTON_LEFT;
  input.handle(fire, *world, true, true);
  // An ASSERT, since the release checked below means nothing unless the button was really held.
  ASSERT_TRUE(world->input().get_button("Fire1"));
  // Once another window has the focus, the button's release may never reach this one, so losing
  // focus must itself let go of what is held.
  focus.handle(SDL_WINDOWEVENT_FOCUS_LOST, *world, input);
  EXPECT_FALSE(world->input().get_button("Fire1")) << "the gun fires on while the player is in another window";
}

}  // namespace
