// The mouse on the game UI and the in-game console window.
#include <gtest/gtest.h>

#include "engine/fixture.h"
#include "front/console_window.h"
#include "front/ui.h"
#include "platform/engine/engine_types.h"

using namespace front;

namespace {

struct UiTypes {
  UiTypes() { engine::register_engine_types(); }
} ui_types;

// A slider 400 wide centred at (640, 360), a button to its left (at x 300)
// and a hidden panel button in the same place as the slider.
struct PointerFixture : ::testing::Test {
  std::unique_ptr<engine::World> world = test::make_world([](engine::World& w, engine::Scene&) {
    engine::GameObject& canvas = w.create_object("Canvas");
    canvas.add_component<engine::Canvas>();
    engine::GameObject& slider = w.create_object("Slider", &canvas.transform());
    slider.add_component<engine::UiRect>().size = {400, 30};
    slider.add_component<engine::Slider>();
    engine::GameObject& button = w.create_object("Button", &canvas.transform());
    auto& rect = button.add_component<engine::UiRect>();
    rect.size = {100, 40};
    rect.anchored_position = {-340, 0};
    button.add_component<engine::Image>();
    button.add_component<engine::Button>();
  });
  engine::Slider& slider = *world->find_component<engine::Slider>();
  engine::Button& button = *world->find_component<engine::Button>();
  UiPointer pointer;
};

TEST_F(PointerFixture, PressingASliderGrabsItUntilRelease) {
  EXPECT_TRUE(pointer.press(*world, {540, 360}));  // a quarter along the track
  EXPECT_FLOAT_EQ(slider.value(), 0.25f);
  pointer.move({940, 500});  // dragging past the end, off the track
  EXPECT_FLOAT_EQ(slider.value(), 1.0f);
  pointer.release();
  pointer.move({440, 360});
  EXPECT_FLOAT_EQ(slider.value(), 1.0f);
}

TEST_F(PointerFixture, PressingAButtonClicksItAndEmptyCanvasTakesNothing) {
  int clicks = 0;
  button.add_listener(nullptr, [&] { ++clicks; });
  EXPECT_TRUE(pointer.press(*world, {300, 360}));
  EXPECT_EQ(clicks, 1);
  pointer.move({640, 360});  // a button is not dragged
  EXPECT_FLOAT_EQ(slider.value(), 0.0f);
  EXPECT_FALSE(pointer.press(*world, {100, 100}));
  EXPECT_EQ(clicks, 1);
}

TEST_F(PointerFixture, AGrabbedSliderThatGoesAwayIsLetGo) {
  pointer.press(*world, {640, 360});
  world->destroy_immediate(slider.game_object());
  pointer.move({700, 360});  // must not touch the destroyed slider
  SUCCEED();
}

TEST(ConsoleWindow, LinesRunThroughTheConsoleWithTheirAnswersAndTheLog) {
  auto world = test::make_world();
  world->log().set_echo(false);
  world->log().info("before the window");
  ConsoleWindow console(*world);
  console.submit("echo hello there");
  world->log().info("a new line");
  console.collect_log();
  console.submit("no-such-command");
  const auto& lines = console.lines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "> echo hello there");
  EXPECT_EQ(lines[1], "hello there");
  EXPECT_EQ(lines[2], "log: a new line");  // earlier lines stay in the log file
  EXPECT_EQ(lines[3], "> no-such-command");
  EXPECT_TRUE(app::Console::is_error(lines[4])) << lines[4];
}

TEST(ConsoleWindow, KeepsOnlyTheLatestLines) {
  auto world = test::make_world();
  world->log().set_echo(false);
  ConsoleWindow console(*world);
  for (size_t i = 0; i < ConsoleWindow::kMaxLines; ++i) world->log().info("line " + std::to_string(i));
  console.collect_log();
  console.submit("echo last");
  EXPECT_EQ(console.lines().size(), ConsoleWindow::kMaxLines);
  EXPECT_EQ(console.lines().back(), "last");
}

}  // namespace
