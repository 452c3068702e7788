// UI controls: value-change events, button handlers bound in scene data,
// and the layout that decides which widget a click lands on.
#include <gtest/gtest.h>

#include "engine/fixture.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/scene_data.h"
#include "platform/engine/ui.h"

using namespace engine;

namespace {

// Stands for a game component whose handlers the UI calls.
class Receiver : public Component {
 public:
  // Each handler appends its name and argument as text, so one comparison checks which handlers
  // ran, in what order and with what values.
  std::vector<std::string> calls;
  void Ping() { calls.push_back("Ping()"); }
  void Level(int n) { calls.push_back("Level(" + std::to_string(n) + ")"); }
  void Volume(float v) { calls.push_back("Volume(" + codec::format_float(v) + ")"); }
  void Flag(bool b) { calls.push_back(std::string("Flag(") + (b ? "true" : "false") + ")"); }
  // Bindings find a method by its text name, so a handler must be listed here to be callable. A
  // name that is not listed, such as "Jump" in a later test, is reported as missing.
  static void describe(TypeBuilder<Receiver>& t) {
    t.method("Ping", &Receiver::Ping)
        .method("Level", &Receiver::Level)
        .method("Volume", &Receiver::Volume)
        .method("Flag", &Receiver::Flag);
  }
};

// Registers the types before the tests start. The name "Receiver" given here is the one that
// bind() and the scene texts below use to find the component.
struct UiTypes {
  UiTypes() {
    register_engine_types();
    TypeRegistry::global().add<Receiver>("Receiver");
  }
} ui_types;

// Builds in code what scene data would give as a handler entry. With pass_value set, the handler
// receives the control's new value and arg is not used; otherwise it receives arg, or nothing when
// arg is empty.
UiBinding bind(GameObject& target, std::string method, MethodArg arg = {}, bool pass_value = false) {
  UiBinding b;
  b.target = Ref<GameObject>(&target);
  b.component = "Receiver";
  b.method = std::move(method);
  b.arg = arg;
  b.pass_value = pass_value;
  return b;
}

// A receiver on "Menu" and one control of each kind on "Canvas", each
// control passing its new value on to the receiver.
struct UiFixture : ::testing::Test {
  // Must stay the first member: the references below are initialised in order from this world, and
  // receiver also needs menu before it.
  std::unique_ptr<World> world = test::make_world([](World& w, Scene&) {
    w.create_object("Menu").add_component<Receiver>();
    GameObject& canvas = w.create_object("Canvas");
    canvas.add_component<Canvas>();
    w.create_object("Slider", &canvas.transform()).add_component<Slider>();
    w.create_object("Scrollbar", &canvas.transform()).add_component<Scrollbar>();
    w.create_object("Toggle", &canvas.transform()).add_component<Toggle>();
    w.create_object("Button", &canvas.transform()).add_component<Button>();
  });
  GameObject& menu = *world->find_object("Menu");
  Receiver& receiver = *menu.get_component<Receiver>();
  Slider& slider = *world->find_component<Slider>();
  Scrollbar& scrollbar = *world->find_component<Scrollbar>();
  Toggle& toggle = *world->find_component<Toggle>();
  Button& button = *world->find_component<Button>();

  // The constructor body runs after the members are initialised, so menu and the controls can be
  // used here.
  UiFixture() {
    slider.on_value_changed = {bind(menu, "Volume", {}, true)};
    scrollbar.on_value_changed = {bind(menu, "Volume", {}, true)};
    toggle.on_value_changed = {bind(menu, "Flag", {}, true)};
  }
};

struct SliderCase {
  const char* what;
  float min, max;
  bool whole;
  float start, set_to;
  float expected_value;
  // Whether set_value must call the handler.
  bool fires;
};

TEST_F(UiFixture, SliderFiresOnlyWhenItsValueChanges) {
  // The new value is clamped and rounded before it is compared with the old one. From 1, a request
  // for 1.7 becomes 1 and nothing fires; from 3, 3.4 rounds to 3 and is silent, while 3.6 rounds
  // to 4 and fires. With the range given as 10 to 0, a request for 12 still stops at 10.
  const SliderCase cases[] = {
      {"same value", 0, 1, false, 0.5f, 0.5f, 0.5f, false},
      {"new value", 0, 1, false, 0.5f, 0.25f, 0.25f, true},
      {"above the range clamps to the current end", 0, 1, false, 1, 1.7f, 1, false},
      {"below the range clamps", 0, 1, false, 0.5f, -3, 0, true},
      {"whole numbers round to the current value", 0, 10, true, 3, 3.4f, 3, false},
      {"whole numbers round up", 0, 10, true, 3, 3.6f, 4, true},
      {"a reversed range still clamps", 10, 0, false, 5, 12, 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    slider.min_value = c.min;
    slider.max_value = c.max;
    slider.whole_numbers = c.whole;
    // Sets the start without calling the handler. The record is then cleared, so what it holds
    // afterwards comes from set_value alone.
    slider.set_value_without_notify(c.start);
    receiver.calls.clear();
    slider.set_value(c.set_to);
    EXPECT_EQ(slider.value(), c.expected_value);
    const std::vector<std::string> expected =
        c.fires ? std::vector<std::string>{"Volume(" + codec::format_float(c.expected_value) + ")"}
                : std::vector<std::string>{};
    EXPECT_EQ(receiver.calls, expected);
  }
}

TEST_F(UiFixture, ScrollbarAndToggleFireOnlyOnChange) {
  scrollbar.set_value(0);  // already 0
  scrollbar.set_value(1.5f);  // clamps to 1: a change
  scrollbar.set_value(2);  // clamps to 1 again: none
  scrollbar.set_value_without_notify(0.3f);
  toggle.set_is_on(false);  // already off
  toggle.set_is_on(true);
  toggle.set_is_on_without_notify(false);
  toggle.click();  // flips it on again
  // Volume(1) comes from the 1.5. The first Flag(true) is from set_is_on, the second from the
  // click, which finds the toggle silently switched off again. The two silent setters leave no
  // trace here, though the 0.3 did take effect.
  EXPECT_EQ(receiver.calls, (std::vector<std::string>{"Volume(1)", "Flag(true)", "Flag(true)"}));
  EXPECT_FLOAT_EQ(scrollbar.value(), 0.3f);

  // A value that is not a number changes nothing and says so.
  slider.set_value(std::nanf(""));
  EXPECT_EQ(slider.value(), 0);
  EXPECT_TRUE(world->log().contains("Slider on Canvas/Slider: value not changed, it is not a number"));
}

TEST_F(UiFixture, ButtonCallsItsHandlersInOrderWithEachArgumentKind) {
  // The arguments are an int, a float and a bool, and each has to reach a handler of the matching
  // parameter type. The list order is the order of the calls.
  button.on_click = {bind(menu, "Ping"), bind(menu, "Level", 3), bind(menu, "Volume", 0.5f), bind(menu, "Flag", true),
                     bind(menu, "Level", 2.75f)};  // a float for an int handler is cut to 2
  int coded = 0;
  // A null owner ties the listener to no component, so it runs for as long as the button does,
  // along with the bound handlers.
  button.add_listener(nullptr, [&] { ++coded; });
  EXPECT_TRUE(button.click());
  EXPECT_EQ(receiver.calls,
            (std::vector<std::string>{"Ping()", "Level(3)", "Volume(0.5)", "Flag(true)", "Level(2)"}));
  EXPECT_EQ(coded, 1);

  // Not interactable, hidden or disabled: nothing is called.
  receiver.calls.clear();
  // Each blocking state is undone before the next one is set, so that each is shown to be enough
  // alone.
  button.interactable = false;
  EXPECT_FALSE(button.click());
  button.interactable = true;
  button.set_enabled(false);
  EXPECT_FALSE(button.click());
  button.set_enabled(true);
  button.game_object().set_active(false);
  EXPECT_FALSE(button.click());
  EXPECT_TRUE(receiver.calls.empty());
  // Still 1 from the first click, so listeners added in code are held back just like the bound
  // handlers.
  EXPECT_EQ(coded, 1);
}

TEST_F(UiFixture, MissingTargetComponentOrMethodIsLoggedAndTheOthersStillRun) {
  GameObject& gone = world->create_object("Gone");
  GameObject& bare = world->create_object("Bare");
  UiBinding no_component = bind(bare, "Ping");
  // The handler for the doomed object has to be built while the object exists, as bind() takes a
  // reference. Destroying it afterwards leaves a binding whose target can no longer be found.
  button.on_click = {bind(gone, "Ping"), no_component, bind(menu, "Jump"), bind(menu, "Level", 7)};
  world->destroy_immediate(gone);
  // True although three of the four handlers fail: the result says that the button took the click,
  // not that each handler ran.
  EXPECT_TRUE(button.click());
  EXPECT_EQ(receiver.calls, (std::vector<std::string>{"Level(7)"}));
  const auto& log = world->log();
  // The destroyed target has no name left to print, so the message shows it as "none".
  EXPECT_TRUE(log.contains("Button on Canvas/Button: handler Receiver.Ping() on none not called: the target object is missing"));
  EXPECT_TRUE(log.contains("Button on Canvas/Button: handler Receiver.Ping() on Bare not called: Bare has no component Receiver"));
  EXPECT_TRUE(log.contains("handler Receiver.Jump() on Menu not called: Receiver has no method \"Jump\""));
}

TEST_F(UiFixture, ListenerOfADestroyedOwnerIsSkipped) {
  GameObject& other = world->create_object("Other");
  auto& owner = other.add_component<Receiver>();
  int calls = 0;
  // Passing an owner ties the listener to that component's life.
  button.add_listener(&owner, [&] { ++calls; });
  button.click();
  world->destroy_immediate(other);
  // The owner is gone by now, so this click must not run the listener; the count of 1 is from the
  // click before.
  button.click();
  EXPECT_EQ(calls, 1);
}

// ---- bindings in scene data --------------------------------------------------

constexpr const char* kMenuScene = R"({"objects": [
  {"name": "Menu", "components": [{"type": "Receiver"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Play", "components": [{"type": "Button", "fields": {"on_click": [
      {"target": "Menu", "component": "Receiver", "method": "Level", "arg": 3},
      {"target": "Menu", "component": "Receiver", "method": "Volume", "arg": 0.25},
      {"target": "Menu", "component": "Receiver", "method": "Flag", "arg": false},
      {"target": "Menu", "component": "Receiver", "method": "Ping"}]}}]},
    {"name": "Music", "components": [{"type": "Slider", "fields": {"value": 0.5, "on_value_changed": [
      {"target": "Menu", "component": "Receiver", "method": "Volume", "arg": "value"},
      {"target": "Menu", "component": "Receiver", "method": "Level", "arg": 1}]}}]}]}]})";

TEST(UiBindingData, LoadsFromSceneDataAndShowsAsText) {
  auto world = test::make_world();
  std::string error;
  // Ends the test when the load fails, because the lines after it dereference objects that the
  // load creates.
  ASSERT_TRUE(load_scene_text(*world, kMenuScene, "menu.json", &error)) << error;
  auto& receiver = *world->find_object("Menu")->get_component<Receiver>();
  world->find_object("Canvas/Play")->get_component<Button>()->click();
  // Differs from the loaded 0.5, so the change event fires. The first handler takes the new value,
  // while the second keeps its fixed argument and gives Level(1).
  world->find_object("Canvas/Music")->get_component<Slider>()->set_value(0.75f);
  EXPECT_EQ(receiver.calls, (std::vector<std::string>{"Level(3)", "Volume(0.25)", "Flag(false)", "Ping()",
                                                      "Volume(0.75)", "Level(1)"}));

  // The console's text form, and reading it back.
  Button& play = *world->find_object("Canvas/Play")->get_component<Button>();
  // Reaches the handler list through the type information, by field name and element index, so the
  // text form is tested without touching UiBinding directly.
  const FieldInfo& on_click = *play.type_info().field("on_click");
  EXPECT_EQ(on_click.element_text(&play, 0), "Receiver.Level(3) on Menu");
  EXPECT_EQ(on_click.element_text(&play, 1), "Receiver.Volume(0.25) on Menu");
  EXPECT_EQ(on_click.element_text(&play, 3), "Receiver.Ping() on Menu");
  // set_element returns an error when it fails, so a false result means success.
  EXPECT_FALSE(on_click.set_element(&play, 3, "Receiver.Volume(2.0) on Menu", world.get()));
  EXPECT_EQ(on_click.element_text(&play, 3), "Receiver.Volume(2.0) on Menu");
  // The word value in the brackets sets pass_value in place of a fixed argument. The target is
  // found by its path, and the text is accepted although that object has no Receiver component.
  EXPECT_FALSE(on_click.set_element(&play, 2, "Receiver.Volume(value) on Canvas/Music", world.get()));
  EXPECT_EQ(play.on_click[2].pass_value, true);
  EXPECT_EQ(play.on_click[2].target.get(), world->find_object("Canvas/Music"));
  // Here an error is expected: the part after "on" is needed to find the target.
  EXPECT_TRUE(on_click.set_element(&play, 0, "Receiver.Level(3)", world.get()));  // no target part
  // The letter x is not a number, true, false or the word value.
  EXPECT_TRUE(on_click.set_element(&play, 0, "Receiver.Level(x) on Menu", world.get()));
}

TEST(UiBindingData, BadHandlersFailTheLoadWithTheirPlace) {
  struct Case {
    const char* handler;
    const char* message;
  } cases[] = {
      {R"({"target": "Nowhere", "component": "Receiver", "method": "Ping"})", "\"target\": no object named \"Nowhere\""},
      {R"({"target": "Menu", "method": "Ping"})", "a handler needs \"component\" as a name"},
      {R"({"target": "Menu", "component": "Receiver", "method": "Ping", "arg": "three"})",
       "\"arg\" must be a number, true, false or \"value\", found a string"},
      {R"({"target": "Menu", "component": "Receiver", "method": "Ping", "args": 1})", "unknown key \"args\" in a handler"},
      {R"({"component": "Receiver", "method": "Ping"})", "required reference Button.on_click on Play (element 0) is not set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handler);
    // A new world for each case, so that nothing from one load can affect the next.
    auto world = test::make_world();
    // Wraps the handler in a complete scene. Menu is object 0 and Play, with the button as its
    // first component, is object 1, which gives the path looked for below.
    const std::string text = std::string(R"({"objects": [{"name": "Menu", "components": [{"type": "Receiver"}]},
      {"name": "Play", "components": [{"type": "Button", "fields": {"on_click": [)") +
                             c.handler + "]}}]}]}";
    std::string error;
    EXPECT_FALSE(load_scene_text(*world, text, "menu.json", &error));
    // The error has to name the place as well as the reason, so both parts are searched for in the
    // same text.
    EXPECT_NE(error.find("objects[1].components[0].fields.on_click"), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// ---- layout and picking ------------------------------------------------------

TEST(UiLayout, BoxesFollowAnchorsAndPivotsInsideTheirParents) {
  auto world = test::make_world();
  GameObject& canvas = world->create_object("Canvas");
  canvas.add_component<Canvas>();
  GameObject& panel = world->create_object("Panel", &canvas.transform());
  auto& p = panel.add_component<UiRect>();
  p.anchor_min = {0, 0};  // stretched over the canvas, 100 px in from each side
  p.anchor_max = {1, 1};
  // With the anchors apart, the size is added to the span between them. On the 1280 by 720 canvas
  // that leaves 1280 - 200 = 1080 and 720 - 200 = 520.
  p.size = {-200, -200};
  GameObject& corner = world->create_object("Corner", &panel.transform());
  auto& c = corner.add_component<UiRect>();
  c.anchor_min = c.anchor_max = {1, 1};  // top right of the panel
  c.pivot = {1, 1};
  c.anchored_position = {-10, -20};
  c.size = {50, 40};

  const UiBox pb = p.canvas_box();
  EXPECT_FLOAT_EQ(pb.x, 100);
  EXPECT_FLOAT_EQ(pb.y, 100);
  EXPECT_FLOAT_EQ(pb.width, 1080);
  EXPECT_FLOAT_EQ(pb.height, 520);
  const UiBox cb = c.canvas_box();
  // The panel's right edge is at 100 + 1080 = 1180 and its top at 100 + 520 = 620, with Y growing
  // upwards. The pivot (1, 1) puts the box's own top right corner at the anchor plus the offset,
  // so its lower left corner is at 1180 - 10 - 50 = 1120 and 620 - 20 - 40 = 560.
  EXPECT_FLOAT_EQ(cb.x, 1180 - 10 - 50);
  EXPECT_FLOAT_EQ(cb.y, 620 - 20 - 40);
  EXPECT_FLOAT_EQ(cb.width, 50);
  EXPECT_FLOAT_EQ(cb.height, 40);
}

// A mission entry under a lock overlay: the overlay takes the click until it
// is hidden.
TEST(UiLayout, ClickLandsOnTheFrontMostWidget) {
  auto world = test::make_world();
  GameObject& menu = world->create_object("Menu");
  auto& receiver = menu.add_component<Receiver>();
  GameObject& canvas = world->create_object("Canvas");
  canvas.add_component<Canvas>();
  GameObject& entry = world->create_object("Entry", &canvas.transform());
  // No anchors are given, so the box sits in the middle of the canvas and covers X from 540 to
  // 740. The label, 100 wide, covers 590 to 690 of that.
  entry.add_component<UiRect>().size = {200, 100};
  entry.add_component<Image>();
  entry.add_component<Button>().on_click = {bind(menu, "Level", 2)};
  GameObject& label = world->create_object("Label", &entry.transform());
  label.add_component<UiRect>().size = {100, 30};
  label.add_component<Text>().text = "Mission 3";
  // Created after the entry under the same parent, so at equal draw order it lies in front.
  GameObject& lock = world->create_object("Lock", &canvas.transform());
  lock.add_component<UiRect>().size = {200, 100};
  lock.add_component<Image>();

  const Vector2 centre{640, 360};
  EXPECT_EQ(ui_pick(*world, centre), &lock);
  // The overlay has no button, and the click does not fall through to the entry behind it, so
  // nothing is called.
  EXPECT_FALSE(ui_click_at(*world, centre));
  lock.set_active(false);
  // With the overlay hidden, the label wins over the entry because a child lies in front of its
  // parent.
  EXPECT_EQ(ui_pick(*world, centre), &label);
  EXPECT_TRUE(ui_click_at(*world, centre));  // the label passes it to its button
  EXPECT_TRUE(ui_click_at(*world, {545, 360}));  // beside the label, on the entry
  // Outside each of the boxes, so there is nothing to click.
  EXPECT_FALSE(ui_click_at(*world, {100, 100}));
  // One Level(2) for each of the two accepted clicks; the blocked one and the miss added nothing.
  EXPECT_EQ(receiver.calls, (std::vector<std::string>{"Level(2)", "Level(2)"}));

  // A higher draw order brings the overlay back on top, whatever the hierarchy says.
  lock.set_active(true);
  entry.get_component<UiRect>()->draw_order = 1;
  // Picked at X = 545, where the entry and the overlay overlap but the label does not reach, so
  // the answer depends on those two alone.
  EXPECT_EQ(ui_pick(*world, {545, 360}), &entry);
}

}  // namespace
