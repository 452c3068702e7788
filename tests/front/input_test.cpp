// Keyboard, mouse and controller into the input table, by the names the
// game reads; key bindings by position, kept in the settings store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/fixture.h"
#include "front/console_window.h"
#include "front/input.h"
#include "platform/engine/settings_store.h"
#include "support/profile_on_disk.h"

using namespace front;

namespace {

// These builders zero the whole event and fill only the fields the tests rely on, so no event
// names a window, a device or a time. A key event carries the position alone: its keysym.sym stays
// 0, and the ConsoleKey test sets it where the typed character matters.
SDL_Event key(SDL_Scancode code, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event mouse_button_event(Uint8 button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  return e;
}

// Relative movement only. SDL counts y downwards, so a positive dy is a mouse moved down and -10
// is a mouse moved up.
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

// Names are compared to the letter, so "escape" stays lower case while "Reload" does not. An empty
// name means the key holds no button: W works through an axis instead, and F1 does nothing here.
TEST(InputNames, KeysAndMouseButtonsHoldTheKitsButtons) {
  const struct {
    SDL_Scancode key;
    std::string_view name;
  } keys[] = {{SDL_SCANCODE_R, "Reload"},     {SDL_SCANCODE_LSHIFT, "Sprint"},   {SDL_SCANCODE_C, "Crouch"}, {SDL_SCANCODE_Z, "Prone"},
              {SDL_SCANCODE_Q, "LeanLeft"},   {SDL_SCANCODE_E, "LeanRight"},     {SDL_SCANCODE_SPACE, "Jump"}, {SDL_SCANCODE_ESCAPE, "escape"},
              {SDL_SCANCODE_1, "1"},          {SDL_SCANCODE_9, "9"},             {SDL_SCANCODE_W, ""},       {SDL_SCANCODE_F1, ""}};
  for (const auto& k : keys) EXPECT_EQ(key_button(k.key), k.name) << SDL_GetScancodeName(k.key);
  EXPECT_EQ(mouse_button(SDL_BUTTON_LEFT), "Fire1");
  EXPECT_EQ(mouse_button(SDL_BUTTON_RIGHT), "Fire2");
  EXPECT_EQ(mouse_button(SDL_BUTTON_MIDDLE), "");
}

// Each test gets its own world and devices. The table is a reference into the world, so world has
// to be declared before it. A test feeds events, calls step(), checks the table and then calls
// end_step(), in that order.
struct InputFixture : ::testing::Test {
  std::unique_ptr<engine::World> world = test::make_world();
  engine::Input& table = world->input();
  InputDevices devices;

  // The flags say whether the game may have the keyboard and the mouse. Passing false plays the
  // moment when the console has taken that one.
  void feed(const SDL_Event& e, bool keyboard_free = true, bool mouse_free = true) {
    devices.handle(e, *world, keyboard_free, mouse_free);
  }
  // Fed events have to be in the table before the world runs, or the step would still see the old
  // input.
  void step() {
    devices.before_step(*world);
    world->step();
  }
  // Kept apart from step() so that the checks run between the two, while the table still holds
  // what that step saw.
  void end_step() { devices.after_step(*world); }
};

TEST_F(InputFixture, MovementKeysMakeTheAxesAndTwoKeysForOneWayDoNotCancel) {
  feed(key(SDL_SCANCODE_W, true));
  feed(key(SDL_SCANCODE_UP, true));
  feed(key(SDL_SCANCODE_A, true));
  step();
  // W and Up are both down, yet the axis is 1 and not 2: the keys of one direction count once.
  EXPECT_EQ(table.get_axis("Vertical"), 1);
  EXPECT_EQ(table.get_axis("Horizontal"), -1);
  end_step();
  // Letting go of W while Up is still held keeps moving forward.
  feed(key(SDL_SCANCODE_W, false));
  feed(key(SDL_SCANCODE_D, true));  // left and right together stand still
  step();
  EXPECT_EQ(table.get_axis("Vertical"), 1);
  // A is still held from the first step, so D adds 1 to its -1 and the sum is 0.
  EXPECT_EQ(table.get_axis("Horizontal"), 0);
  end_step();
  // Up, A and D are still held and no key-up is fed for them, so only this call can bring the axis
  // back to 0.
  devices.release_all(*world);
  step();
  EXPECT_EQ(table.get_axis("Vertical"), 0);
}

TEST_F(InputFixture, ButtonsGoDownAndUpAndTheBusyKeyboardOnlyLetsGo) {
  feed(key(SDL_SCANCODE_R, true));
  feed(mouse_button_event(SDL_BUTTON_LEFT, true));
  step();
  // get_button_down is true for the step in which the press arrives, while get_button is true for
  // as long as the button is held.
  EXPECT_TRUE(table.get_button_down("Reload"));
  EXPECT_TRUE(table.get_button("Fire1"));
  end_step();
  // Key repeats are not new presses.
  feed(key(SDL_SCANCODE_R, true, true));
  // While the console types, presses stay out of the game, releases do not.
  feed(key(SDL_SCANCODE_SPACE, true), false);
  // R went down while the game had the keyboard. If its release were kept from the game as the
  // press of Space is, Reload would stay held after the finger has left the key.
  feed(key(SDL_SCANCODE_R, false), false);
  step();
  EXPECT_FALSE(table.get_button("Jump"));
  EXPECT_TRUE(table.get_button_up("Reload"));
  end_step();
}

TEST_F(InputFixture, ATapBetweenTwoStepsIsHeldForOneStep) {
  // The game reads held states ("escape" opens the quit dialog while held),
  // so a key pressed and let go before the next step still counts once.
  feed(key(SDL_SCANCODE_ESCAPE, true));
  // Press and release both arrive before the step. Applied at once they would cancel out and the
  // step would see nothing, so the release has to wait until one step has seen the press.
  feed(key(SDL_SCANCODE_ESCAPE, false));
  feed(key(SDL_SCANCODE_W, true));
  feed(key(SDL_SCANCODE_W, false));
  feed(mouse_button_event(SDL_BUTTON_LEFT, true));
  feed(mouse_button_event(SDL_BUTTON_LEFT, false));
  step();
  EXPECT_TRUE(table.get_key("escape"));
  EXPECT_TRUE(table.get_key_down("escape"));
  EXPECT_EQ(table.get_axis("Vertical"), 1);
  EXPECT_TRUE(table.get_button("Fire1"));
  end_step();
  // No event is fed for this step, so what changes is the release that was held back. It shows as
  // key-up for escape, as 0 on the axis and as a button no longer held for the mouse.
  step();
  EXPECT_FALSE(table.get_key("escape"));
  EXPECT_TRUE(table.get_key_up("escape"));
  EXPECT_EQ(table.get_axis("Vertical"), 0);
  EXPECT_FALSE(table.get_button("Fire1"));
  end_step();

  // Let go and pressed again before the step: simply held on.
  feed(key(SDL_SCANCODE_R, true));
  step();
  end_step();
  // R is held from the step before. The second press has to call off the waiting release, or
  // Reload would drop under a finger that is still on the key.
  feed(key(SDL_SCANCODE_R, false));
  feed(key(SDL_SCANCODE_R, true));
  step();
  EXPECT_TRUE(table.get_button("Reload"));
  end_step();
}

TEST_F(InputFixture, MouseMotionTurnsOnlyWithALockedCursorAndOnlyForOneStep) {
  // Nothing has locked the cursor yet. These 30 pixels are dropped, not saved: the sum after
  // locking is 20, not 50.
  feed(motion(30, 0));
  step();
  EXPECT_EQ(table.get_axis("Mouse X"), 0);
  end_step();

  world->app().cursor_locked = true;
  // Motions between two steps add up: 10 + 10 across and 5 + 5 down, which reaches the axis as -10
  // because the sign of y is turned.
  feed(motion(10, 5));
  feed(motion(10, 5));
  step();
  EXPECT_FLOAT_EQ(table.get_axis("Mouse X"), 20 * kMousePixelToAxis);
  EXPECT_FLOAT_EQ(table.get_axis("Mouse Y"), -10 * kMousePixelToAxis);  // moving the mouse down looks down
  end_step();
  // A mouse at rest sends no event, so the axis has to fall back to 0 by itself or the view would
  // go on turning.
  step();
  EXPECT_EQ(table.get_axis("Mouse X"), 0);
  end_step();
}

// A wheel sends no release, so the press has to end by itself: the button is down in one step and
// up in the next.
TEST_F(InputFixture, AWheelNotchIsOnePressOfTheNextOrPreviousWeapon) {
  feed(wheel(1));
  step();
  EXPECT_TRUE(table.get_button_down("NextWeapon"));
  EXPECT_FALSE(table.get_button("PrevWeapon"));
  end_step();
  // This notch comes before the first one has been let go, so a single step sees NextWeapon go up
  // and PrevWeapon go down.
  feed(wheel(-1));
  step();
  EXPECT_TRUE(table.get_button_up("NextWeapon"));
  EXPECT_TRUE(table.get_button_down("PrevWeapon"));
  end_step();
  step();
  EXPECT_FALSE(table.get_button("PrevWeapon"));
  // Over the console the wheel scrolls the console.
  feed(wheel(1), true, false);
  // The keyboard was free for that last notch and only the mouse was not, so the wheel obeys the
  // mouse flag.
  step();
  EXPECT_FALSE(table.get_button("NextWeapon"));
}

}  // namespace

// ---- bindings and the game controller ----

namespace {

using SavedProfile = test::ProfileOnDiskTest;

TEST(Bindings, EachActionHasItsDefaultKeyByPosition) {
  const struct {
    Action action;
    SDL_Scancode key;
  } defaults[] = {{Action::forward, SDL_SCANCODE_W},    {Action::back, SDL_SCANCODE_S},
                  {Action::left, SDL_SCANCODE_A},       {Action::right, SDL_SCANCODE_D},
                  {Action::sprint, SDL_SCANCODE_LSHIFT}, {Action::crouch, SDL_SCANCODE_C},
                  {Action::prone, SDL_SCANCODE_Z},      {Action::lean_left, SDL_SCANCODE_Q},
                  {Action::lean_right, SDL_SCANCODE_E}, {Action::reload, SDL_SCANCODE_R},
                  {Action::jump, SDL_SCANCODE_SPACE}};
  // Built without a store, so these are the defaults themselves. key() and action_at() must undo
  // each other for every row.
  const Bindings b;
  for (const auto& d : defaults) {
    SCOPED_TRACE(info(d.action).label);
    EXPECT_EQ(b.key(d.action), d.key);
    EXPECT_EQ(b.action_at(d.key), d.action);
  }
  // An action added to actions() without a row in this table fails here instead of going untested.
  EXPECT_EQ(std::size(defaults), actions().size());
  EXPECT_FALSE(b.action_at(SDL_SCANCODE_F1));
}

// The console's key goes by position too: what it types depends on the
// layout, and neither that character nor a backquote typed elsewhere may
// decide. Its own character never reaches the console's input line.
TEST(ConsoleKey, TheKeyLeftOfOneTogglesTheConsoleOnEveryLayoutAndTypesNothing) {
  // Sets the position and the layout's character separately, so that a case can make the two
  // disagree.
  const auto down = [](SDL_Scancode code, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e = key(code, true, repeat);
    e.key.keysym.sym = sym;
    return e;
  };
  const auto text = [](const char* typed) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", typed);
    return e;
  };
  using Seen = ConsoleKey::Seen;
  // The steps of a case go through one ConsoleKey in order, because a text event is judged by the
  // key press before it.
  struct Step {
    SDL_Event event;
    Seen seen;
  };
  const struct {
    const char* layout;
    std::vector<Step> steps;
  } cases[] = {
      {"US: it types a backquote",
       {{down(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE), Seen::toggle},
        {text("`"), Seen::typed_by_it},
        {key(SDL_SCANCODE_GRAVE, false), Seen::other},
        {down(SDL_SCANCODE_B, SDLK_b), Seen::other},
        {text("b"), Seen::other}}},
      {"French: it types a superscript two",
       {{down(SDL_SCANCODE_GRAVE, SDLK_UNKNOWN), Seen::toggle}, {text("\u00b2"), Seen::typed_by_it}}},
      {"German: a dead key that types nothing yet; the next key keeps its text",
       {{down(SDL_SCANCODE_GRAVE, SDLK_CARET), Seen::toggle},
        {down(SDL_SCANCODE_A, SDLK_a), Seen::other},
        {text("a"), Seen::other}}},
      {"a backquote typed on another key opens nothing",
       {{down(SDL_SCANCODE_EQUALS, SDLK_BACKQUOTE), Seen::other}, {text("`"), Seen::other}}},
      {"held down: its repeats and their text do nothing",
       {{down(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE), Seen::toggle},
        {text("`"), Seen::typed_by_it},
        {down(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, true), Seen::typed_by_it},
        {text("`"), Seen::typed_by_it}}},
  };
  // In the US case the key toggles, its backquote belongs to it, and pressing B ends that claim,
  // so "b" is ordinary text. The German key types nothing, so pressing A must end the claim or "a"
  // would be swallowed. A repeat is not a second toggle, or holding the key would make the console
  // flicker.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    // A new one for each case, since a press left waiting for its text would spill into the next
    // layout.
    ConsoleKey console_key;
    for (size_t i = 0; i < c.steps.size(); ++i)
      EXPECT_EQ(console_key.see(c.steps[i].event), c.steps[i].seen) << "event " << i;
  }
}

TEST_F(SavedProfile, ARebindingIsStoredAndReadBackAfterARestart) {
  Bindings b = Bindings::load(*store);
  EXPECT_TRUE(b.rebind(Action::reload, SDL_SCANCODE_F, *store));
  // Taking a key another action had swaps the two.
  EXPECT_TRUE(b.rebind(Action::jump, SDL_SCANCODE_C, *store));
  // Jump gave up Space to take C from crouch, so crouch gets Space. No action loses its key and no
  // key serves two actions.
  EXPECT_EQ(b.key(Action::crouch), SDL_SCANCODE_SPACE);
  // Fixed and unknown keys are refused and change nothing.
  for (SDL_Scancode refused : {SDL_SCANCODE_1, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_UP, kConsoleKey, SDL_SCANCODE_UNKNOWN})
    EXPECT_FALSE(b.rebind(Action::forward, refused, *store)) << SDL_GetScancodeName(refused);
  EXPECT_EQ(b.key(Action::forward), SDL_SCANCODE_W);

  // Nothing was saved by hand before this, so rebind has to write by itself, and for a swap it has
  // to write both actions.
  restart();
  const Bindings again = Bindings::load(*store);
  EXPECT_EQ(again.key(Action::reload), SDL_SCANCODE_F);
  EXPECT_EQ(again.key(Action::jump), SDL_SCANCODE_C);
  EXPECT_EQ(again.key(Action::crouch), SDL_SCANCODE_SPACE);
  EXPECT_EQ(again.key(Action::forward), SDL_SCANCODE_W);
  // The setting holds the scancode number itself, so storing it in another form would misread
  // profiles already saved.
  EXPECT_EQ(profile::read(*store, profile::KeyReload), SDL_SCANCODE_F);

  // A store edited into nonsense falls back to the defaults.
  profile::write(*store, profile::KeyMoveForward, 9999);
  // 9999 is no scancode at all, while Escape is a real key that rebind refuses. Loading therefore
  // has to make the same checks as rebinding.
  profile::write(*store, profile::KeySprint, SDL_SCANCODE_ESCAPE);
  const Bindings repaired = Bindings::load(*store);
  EXPECT_EQ(repaired.key(Action::forward), SDL_SCANCODE_W);
  EXPECT_EQ(repaired.key(Action::sprint), SDL_SCANCODE_LSHIFT);
}

TEST_F(InputFixture, ARandomKeyMovesOnceBoundAndTheOldKeyNoLonger) {
  auto store = engine::SettingsStore::open_in_memory();
  Bindings b;
  ASSERT_TRUE(b.rebind(Action::forward, SDL_SCANCODE_I, *store));
  // Until this call the devices go by the default keys, under which W would move.
  devices.set_bindings(b);
  feed(key(SDL_SCANCODE_W, true));
  step();
  EXPECT_EQ(table.get_axis("Vertical"), 0);
  end_step();
  feed(key(SDL_SCANCODE_I, true));
  step();
  EXPECT_EQ(table.get_axis("Vertical"), 1);
  end_step();
}

TEST_F(InputFixture, InvertLookTurnsMouseYAround) {
  world->app().cursor_locked = true;
  devices.set_invert_look(true);
  feed(motion(0, -10));  // mouse moved up
  step();
  // Without the inversion these -10 pixels would give +10 * kMousePixelToAxis.
  EXPECT_FLOAT_EQ(table.get_axis("Mouse Y"), -10 * kMousePixelToAxis);
  end_step();
}

// A controller made by SDL itself, so the test needs no hardware.
struct VirtualController : InputFixture {
  // -1 means nothing is attached. 0 is a valid SDL device index, so TearDown tests for >= 0.
  int device = -1;
  SDL_Joystick* joystick = nullptr;
  void SetUp() override {
    // A skip leaves SetUp at once, but TearDown still runs, which is why it checks the handle and
    // the index first.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
    // With the full number of axes and buttons, the game controller constants can serve as
    // joystick indexes in axis() and button().
    device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    if (device < 0) GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
    joystick = SDL_JoystickOpen(device);
    pump();
  }
  // The handle is closed before its device is detached, and the queue is emptied while SDL's
  // controller part still runs.
  void TearDown() override {
    if (joystick) SDL_JoystickClose(joystick);
    if (device >= 0) SDL_JoystickDetachVirtual(device);
    pump();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  // Hands SDL's queued controller events to the devices.
  void pump() {
    SDL_Event e;
    SDL_GameControllerUpdate();
    while (SDL_PollEvent(&e)) feed(e);
  }
  // Setting a virtual axis only stores the value. The pump turns it into an event, so the devices
  // know of it when this returns.
  void axis(SDL_GameControllerAxis a, Sint16 v) {
    SDL_JoystickSetVirtualAxis(joystick, a, v);
    pump();
  }
  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    pump();
  }
};

TEST_F(VirtualController, SticksMoveAndLookTriggersFireAndZoomButtonsHoldTheirNames) {
  axis(SDL_CONTROLLER_AXIS_LEFTY, -32767);  // pushed away: forward
  axis(SDL_CONTROLLER_AXIS_LEFTX, 3000);    // inside the dead zone
  axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  button(SDL_CONTROLLER_BUTTON_X, true);
  step();
  EXPECT_FLOAT_EQ(table.get_axis("Vertical"), 1);
  EXPECT_FLOAT_EQ(table.get_axis("Horizontal"), 0);
  // The cursor was not locked in this test: unlike mouse motion, the stick turns the view without
  // it.
  EXPECT_FLOAT_EQ(table.get_axis("Mouse X"), kStickToAxis);
  EXPECT_TRUE(table.get_button("Fire1"));
  EXPECT_FALSE(table.get_button("Fire2"));
  EXPECT_TRUE(table.get_button("Reload"));
  end_step();

  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  button(SDL_CONTROLLER_BUTTON_X, false);
  axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  step();
  EXPECT_FALSE(table.get_button("Fire1"));
  EXPECT_FALSE(table.get_button("Reload"));
  EXPECT_TRUE(table.get_button("Fire2"));
  end_step();
}

TEST_F(VirtualController, PullingItOutLetsGoOfWhatItHeld) {
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  axis(SDL_CONTROLLER_AXIS_LEFTY, -32767);
  step();
  ASSERT_TRUE(table.get_button("Fire1"));
  end_step();
  // The test does TearDown's work early, so it clears both members. Otherwise TearDown would close
  // and detach a second time.
  SDL_JoystickClose(joystick);
  joystick = nullptr;
  SDL_JoystickDetachVirtual(device);
  device = -1;
  // Brings the news of the removal to the devices. The test itself sends no trigger or stick back
  // to rest.
  pump();
  step();
  EXPECT_FALSE(table.get_button("Fire1")) << "the gun fires on after the controller is gone";
  EXPECT_EQ(table.get_axis("Vertical"), 0);
  end_step();
}

}  // namespace
