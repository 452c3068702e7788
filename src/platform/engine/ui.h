#pragma once
// User-interface models: texts, images, sliders, scrollbars, toggles and
// buttons, their scene-bound event handlers, and the layout the window front
// end draws them with.
//
// Value-change events fire only when the value really changes: setting the
// value a control already has, or one that clamps or rounds to it, fires
// nothing. set_*_without_notify changes the value silently.
//
// Handlers bound in the scene are UiBindings: a target object, a component
// type on it, a method of that type's field table and an argument (none, a
// fixed int, float or bool, or the control's new value). In scene data:
//   "on_click": [{"target": "Menu", "component": "Gamemanager", "method": "LevelS", "arg": 3}]
//   "on_value_changed": [{"target": "Settings", "component": "VolumeControl", "method": "SettingPanel", "arg": 1}]
// and "arg": "value" passes the new value. The console shows one as
//   Gamemanager.LevelS(3) on Menu
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/value_codecs.h"

namespace engine {

class World;

// ---- assets -----------------------------------------------------------------

class Sprite : public Asset {
 public:
  explicit Sprite(std::string name = {}, std::string file = {}) : Asset(std::move(name)), file(std::move(file)) {}
  std::string file;          // the picture under data/, if any
  Vector2 size{100, 100};    // in reference-canvas pixels
};

// ---- event bindings ---------------------------------------------------------

struct UiBinding {
  Ref<GameObject> target;
  std::string component;  // type name, as registered ("Gamemanager")
  std::string method;     // a method of that type's field table
  MethodArg arg;          // the fixed argument, when not passing the value
  bool pass_value = false;

  // Calls the method on the first component of that type on the target,
  // through World::guard. `value` is the control's new value (used when
  // pass_value is set). A missing target, component or method is logged,
  // naming `sender`, and the call is skipped.
  bool invoke(World& world, const MethodArg& value, std::string_view sender) const;
  // "Gamemanager.LevelS(3) on Menu".
  std::string text() const;
};

template <>
struct FieldCodec<UiBinding> {
  static constexpr bool is_list = false;
  static constexpr bool is_reference = true;  // scene loading checks the target like any reference
  static std::string type_name() { return "UiBinding"; }
  static std::string to_text(const UiBinding& b) { return b.text(); }
  static std::optional<std::string> from_text(std::string_view s, UiBinding& b, RefResolver* resolver);
  static std::optional<std::string> from_json(const nlohmann::json& j, UiBinding& b, RefResolver* resolver);
  static size_t size(const UiBinding&) { return 1; }
  static std::string element_text(const UiBinding& b, size_t) { return to_text(b); }
  static GameObject* object_at(const UiBinding& b, size_t) { return b.target.get(); }
  static bool owns_address(const UiBinding& b, const void* a) { return static_cast<const void*>(&b.target) == a; }
  static void remap(UiBinding& b, const RefRemap& m) { FieldCodec<Ref<GameObject>>::remap(b.target, m); }
};

// Handlers that code adds (the window, other engine parts, a component
// reacting to its own button). Each belongs to an owner component and is
// skipped once that owner is destroyed; without an owner it lives as long
// as the control.
template <class... Args>
class UiListeners {
 public:
  void add(const Component* owner, std::function<void(Args...)> fn) {
    entries_.push_back({owner ? WeakLife(owner->life()) : WeakLife(), owner != nullptr, std::move(fn)});
  }
  void clear() { entries_.clear(); }
  size_t size() const { return entries_.size(); }
  void call(Args... args) const {
    const auto copy = entries_;  // a handler may add or clear listeners
    for (const auto& e : copy)
      if (!e.owned || !e.owner.expired()) e.fn(args...);
  }

 private:
  struct Entry {
    WeakLife owner;
    bool owned;
    std::function<void(Args...)> fn;
  };
  std::vector<Entry> entries_;
};

// ---- widgets ----------------------------------------------------------------

enum class TextAlignment {
  upper_left, upper_center, upper_right,
  middle_left, middle_center, middle_right,
  lower_left, lower_center, lower_right
};
template <>
struct EnumNames<TextAlignment> {
  static constexpr const char* type = "TextAlignment";
  static constexpr std::array<std::string_view, 9> names{"upper_left",  "upper_center",  "upper_right",
                                                         "middle_left", "middle_center", "middle_right",
                                                         "lower_left",  "lower_center",  "lower_right"};
};

class Text : public Component {
 public:
  std::string text;
  Color color{0.196f, 0.196f, 0.196f, 1};
  int font_size = 14;
  TextAlignment alignment = TextAlignment::upper_left;
  bool raycast_target = true;  // takes clicks (passed on to a button above it)

  static void describe(TypeBuilder<Text>& t);
};

enum class ImageType { simple, filled };
template <>
struct EnumNames<ImageType> {
  static constexpr const char* type = "ImageType";
  static constexpr std::array<std::string_view, 2> names{"simple", "filled"};
};

class Image : public Component {
 public:
  AssetRef<Sprite> sprite;
  Color color = Color::white();
  ImageType type = ImageType::simple;
  bool raycast_target = true;

  // 0..1: how much of a filled image shows.
  float fill_amount() const;
  void set_fill_amount(float amount);  // clamped to 0..1

  static void describe(TypeBuilder<Image>& t);

 private:
  float fill_amount_ = 1;  // as scene data or the console left it; read clamped
};

// What every clickable or draggable control shares.
class Selectable : public Component {
 public:
  bool interactable = true;
  // Interactable, enabled and shown.
  bool is_interactable() const { return interactable && is_active_and_enabled(); }
  static void describe(TypeBuilder<Selectable>& t);
};

class Button : public Selectable {
 public:
  std::vector<UiBinding> on_click;

  // Calls the bound handlers in order, then the code listeners; only while
  // the button is interactable. Returns whether it did.
  bool click();
  void add_listener(const Component* owner, std::function<void()> fn) { listeners_.add(owner, std::move(fn)); }

  static void describe(TypeBuilder<Button>& t);

 private:
  UiListeners<> listeners_;
};

// Scene data and the console's `set` write a control's stored value
// directly and fire nothing; set_value (also `call`able by name) fires.
class Slider : public Selectable {
 public:
  float min_value = 0;
  float max_value = 1;
  bool whole_numbers = false;
  std::vector<UiBinding> on_value_changed;

  // The value, clamped to the range and rounded when whole_numbers is set.
  float value() const;
  void set_value(float v);
  void set_value_without_notify(float v);
  // Where the value lies in the range, 0..1.
  float normalized_value() const;
  void set_normalized_value(float t);
  void add_listener(const Component* owner, std::function<void(float)> fn) { listeners_.add(owner, std::move(fn)); }

  static void describe(TypeBuilder<Slider>& t);

 private:
  float normalize(float v) const;
  bool store(float v);  // true when the value changed
  float value_ = 0;
  UiListeners<float> listeners_;
};

class Scrollbar : public Selectable {
 public:
  std::vector<UiBinding> on_value_changed;

  float value() const;  // 0..1
  void set_value(float v);
  void set_value_without_notify(float v);
  float size() const;  // the handle's share of the track, 0..1
  void set_size(float s);
  void add_listener(const Component* owner, std::function<void(float)> fn) { listeners_.add(owner, std::move(fn)); }

  static void describe(TypeBuilder<Scrollbar>& t);

 private:
  bool store(float v);
  float value_ = 0;
  float size_ = 0.2f;
  UiListeners<float> listeners_;
};

class Toggle : public Selectable {
 public:
  std::vector<UiBinding> on_value_changed;

  bool is_on() const { return is_on_; }
  void set_is_on(bool on);
  void set_is_on_without_notify(bool on) { is_on_ = on; }
  // A click flips the toggle (when interactable). Returns whether it did.
  bool click();
  void add_listener(const Component* owner, std::function<void(bool)> fn) { listeners_.add(owner, std::move(fn)); }

  static void describe(TypeBuilder<Toggle>& t);

 private:
  bool is_on_ = false;
  UiListeners<bool> listeners_;
};

// ---- layout -----------------------------------------------------------------

// The reference canvas every layout is given in; the window scales it.
inline constexpr float kCanvasWidth = 1280;
inline constexpr float kCanvasHeight = 720;

// A rectangle on the reference canvas: origin at the bottom left, y up.
struct UiBox {
  float x = 0, y = 0, width = 0, height = 0;
  bool contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  Vector2 center() const { return {x + width / 2, y + height / 2}; }
};

// Marks the root of a user interface; canvases with a higher sort order
// draw on top.
class Canvas : public Component {
 public:
  int sort_order = 0;
  static void describe(TypeBuilder<Canvas>& t);
};

// Where a widget sits inside its parent's rectangle (the nearest parent with
// a UiRect, or the whole canvas). Anchors are fractions of the parent
// rectangle; `size` is added to the distance between the anchors, so with
// both anchors at one point it is the widget's size. `anchored_position`
// moves the pivot away from the anchors' reference point.
class UiRect : public Component {
 public:
  Vector2 anchor_min{0.5f, 0.5f};
  Vector2 anchor_max{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchored_position{};
  Vector2 size{100, 100};
  // Higher draws later (on top) within its canvas; ties keep hierarchy order.
  int draw_order = 0;

  UiBox canvas_box() const;

  static void describe(TypeBuilder<UiRect>& t);
};

// A scrolling view. Its own rectangle is the viewport: `content` moves
// across it as the scrollbar's value goes from 0 to 1 (at 0 the content sits
// where the scene put it, at 1 it has moved left by its width less the
// viewport's), and everything under the view is drawn and takes clicks only
// inside the viewport. The scrollbar's handle shows the visible share.
class ScrollRect : public Component {
 public:
  Ref<UiRect> content;
  Ref<Scrollbar> horizontal_scrollbar;

  // Puts the content where the scrollbar's value says; runs on every value
  // change and after every frame's late updates (the console's `set` changes
  // the value without an event).
  void follow();

  static void describe(TypeBuilder<ScrollRect>& t);
  void on_create() override;
  void on_enable() override;
  void on_late_update() override;

 private:
  float origin_x_ = 0;  // the content's anchored x as the scene placed it
};

// The part of the canvas where the object may draw and take clicks: the
// viewports of the scroll views it lies in, or nothing when it lies in none.
std::optional<UiBox> ui_clip(const GameObject& object);

// Shown widgets under shown canvases, back to front: canvas sort order,
// then draw order, then hierarchy order.
std::vector<GameObject*> ui_draw_list(World& world);
// The front-most shown widget at a canvas point that takes clicks (an image
// or text with raycast_target, or a control) and is not clipped away there,
// or nullptr.
GameObject* ui_pick(World& world, Vector2 canvas_point);
// The button or toggle a tap on `picked` reaches: the picked widget itself or
// its nearest parent that has one; nullptr when none has.
Selectable* ui_tap_target(GameObject* picked);
// A click at a canvas point: the picked widget, or the nearest parent of it,
// that is a button or toggle gets clicked. Returns whether one was.
bool ui_click_at(World& world, Vector2 canvas_point);

}  // namespace engine
