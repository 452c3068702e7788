// Keyboard and mouse into the input table, by the names the game reads.
#include <gtest/gtest.h>

#include "engine/fixture.h"
#include "front/input.h"

using namespace front;

namespace {

SDL_Event key(SDL_Keycode code, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event mouse_button_event(Uint8 button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  return e;
}

SDL_Event motion(int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

SDL_Event wheel(int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return e;
}

TEST(InputNames, KeysAndMouseButtonsHoldTheKitsButtons) {
  const struct {
    SDL_Keycode key;
    std::string_view name;
  } keys[] = {{SDLK_r, "Reload"},     {SDLK_LSHIFT, "Sprint"},   {SDLK_c, "Crouch"}, {SDLK_z, "Prone"},
              {SDLK_q, "LeanLeft"},   {SDLK_e, "LeanRight"},     {SDLK_SPACE, "Jump"}, {SDLK_ESCAPE, "escape"},
              {SDLK_1, "1"},          {SDLK_9, "9"},             {SDLK_w, ""},       {SDLK_F1, ""}};
  for (const auto& k : keys) EXPECT_EQ(key_button(k.key), k.name) << SDL_GetKeyName(k.key);
  EXPECT_EQ(mouse_button(SDL_BUTTON_LEFT), "Fire1");
  EXPECT_EQ(mouse_button(SDL_BUTTON_RIGHT), "Fire2");
  EXPECT_EQ(mouse_button(SDL_BUTTON_MIDDLE), "");
}

struct InputFixture : ::testing::Test {
  std::unique_ptr<engine::World> world = test::make_world();
  engine::Input& table = world->input();
  InputDevices devices;

  void feed(const SDL_Event& e, bool keyboard_free = true, bool mouse_free = true) {
    devices.handle(e, *world, keyboard_free, mouse_free);
  }
  void step() {
    devices.before_step(*world);
    world->step();
  }
  void end_step() { devices.after_step(*world); }
};

TEST_F(InputFixture, MovementKeysMakeTheAxesAndTwoKeysForOneWayDoNotCancel) {
  feed(key(SDLK_w, true));
  feed(key(SDLK_UP, true));
  feed(key(SDLK_a, true));
  step();
  EXPECT_EQ(table.get_axis("Vertical"), 1);
  EXPECT_EQ(table.get_axis("Horizontal"), -1);
  end_step();
  // Letting go of W while Up is still held keeps moving forward.
  feed(key(SDLK_w, false));
  feed(key(SDLK_d, true));  // left and right together stand still
  step();
  EXPECT_EQ(table.get_axis("Vertical"), 1);
  EXPECT_EQ(table.get_axis("Horizontal"), 0);
  end_step();
  devices.release_all(*world);
  step();
  EXPECT_EQ(table.get_axis("Vertical"), 0);
}

TEST_F(InputFixture, ButtonsGoDownAndUpAndTheBusyKeyboardOnlyLetsGo) {
  feed(key(SDLK_r, true));
  feed(mouse_button_event(SDL_BUTTON_LEFT, true));
  step();
  EXPECT_TRUE(table.get_button_down("Reload"));
  EXPECT_TRUE(table.get_button("Fire1"));
  end_step();
  // Key repeats are not new presses.
  feed(key(SDLK_r, true, true));
  // While the console types, presses stay out of the game, releases do not.
  feed(key(SDLK_SPACE, true), false);
  feed(key(SDLK_r, false), false);
  step();
  EXPECT_FALSE(table.get_button("Jump"));
  EXPECT_TRUE(table.get_button_up("Reload"));
  end_step();
}

TEST_F(InputFixture, ATapBetweenTwoStepsIsHeldForOneStep) {
  // The game reads held states ("escape" opens the quit dialog while held),
  // so a key pressed and let go before the next step still counts once.
  feed(key(SDLK_ESCAPE, true));
  feed(key(SDLK_ESCAPE, false));
  feed(key(SDLK_w, true));
  feed(key(SDLK_w, false));
  feed(mouse_button_event(SDL_BUTTON_LEFT, true));
  feed(mouse_button_event(SDL_BUTTON_LEFT, false));
  step();
  EXPECT_TRUE(table.get_key("escape"));
  EXPECT_TRUE(table.get_key_down("escape"));
  EXPECT_EQ(table.get_axis("Vertical"), 1);
  EXPECT_TRUE(table.get_button("Fire1"));
  end_step();
  step();
  EXPECT_FALSE(table.get_key("escape"));
  EXPECT_TRUE(table.get_key_up("escape"));
  EXPECT_EQ(table.get_axis("Vertical"), 0);
  EXPECT_FALSE(table.get_button("Fire1"));
  end_step();

  // Let go and pressed again before the step: simply held on.
  feed(key(SDLK_r, true));
  step();
  end_step();
  feed(key(SDLK_r, false));
  feed(key(SDLK_r, true));
  step();
  EXPECT_TRUE(table.get_button("Reload"));
  end_step();
}

TEST_F(InputFixture, MouseMotionTurnsOnlyWithALockedCursorAndOnlyForOneStep) {
  feed(motion(30, 0));
  step();
  EXPECT_EQ(table.get_axis("Mouse X"), 0);
  end_step();

  world->app().cursor_locked = true;
  feed(motion(10, 5));
  feed(motion(10, 5));
  step();
  EXPECT_FLOAT_EQ(table.get_axis("Mouse X"), 20 * kMousePixelToAxis);
  EXPECT_FLOAT_EQ(table.get_axis("Mouse Y"), -10 * kMousePixelToAxis);  // moving the mouse down looks down
  end_step();
  step();
  EXPECT_EQ(table.get_axis("Mouse X"), 0);
  end_step();
}

TEST_F(InputFixture, AWheelNotchIsOnePressOfTheNextOrPreviousWeapon) {
  feed(wheel(1));
  step();
  EXPECT_TRUE(table.get_button_down("NextWeapon"));
  EXPECT_FALSE(table.get_button("PrevWeapon"));
  end_step();
  feed(wheel(-1));
  step();
  EXPECT_TRUE(table.get_button_up("NextWeapon"));
  EXPECT_TRUE(table.get_button_down("PrevWeapon"));
  end_step();
  step();
  EXPECT_FALSE(table.get_button("PrevWeapon"));
  // Over the console the wheel scrolls the console.
  feed(wheel(1), true, false);
  step();
  EXPECT_FALSE(table.get_button("NextWeapon"));
}

}  // namespace
