/*
 * Implements the behaviour behind the UI models: scene-bound handlers read from text or JSON,
 * controls that store a value and report its change, and the layout, drawing order and hit testing
 * that turn a point into a click. A click starts at ui_click_at, picks the front-most widget from
 * the draw list, climbs to a button or toggle and ends in fire, which calls the bindings and then
 * the code listeners. Setters refuse NaN and getters tidy the stored number again, because the
 * described fields expose it raw. Boxes are computed from the parent chain on every request, so
 * nothing here has to be invalidated.
 */
#include "platform/engine/ui.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace engine {

// ---- UiBinding --------------------------------------------------------------

namespace {

// No argument gives empty text, so the call prints as "LevelS()"; parse_arg reads that back as no
// argument.
std::string arg_text(const UiBinding& b) {
  if (b.pass_value) return "value";
  if (auto* i = std::get_if<int>(&b.arg)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&b.arg)) {
    // Always with a decimal point, so the text reads back as a float.
    std::string s = codec::format_float(*f);
    // 3.0f may format as "3", which parse_arg would read as an int; the suffix makes it "3.0". The
    // 'n' in the set leaves "inf" and "nan" without a suffix.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
  }
  if (auto* v = std::get_if<bool>(&b.arg)) return *v ? "true" : "false";
  return {};
}

// Returns an error message, or nullopt on success. The spelling picks the type: "3" becomes an
// int, "3.0" and "3e2" become floats. The old argument is cleared before parsing, so a failure
// leaves `b` without one; from_text therefore passes a temporary.
std::optional<std::string> parse_arg(std::string_view s, UiBinding& b) {
  b.pass_value = false;
  b.arg = std::monostate{};
  if (s.empty()) return std::nullopt;
  if (s == "value") {
    b.pass_value = true;
    return std::nullopt;
  }
  if (s == "true" || s == "false") {
    b.arg = s == "true";
    return std::nullopt;
  }
  auto n = codec::parse_number(s);
  if (!n) return "expected an argument: nothing, a number, true, false or value";
  if (s.find_first_of(".eE") == std::string_view::npos) {
    // Checked before the cast, since converting a floating-point number that does not fit an int
    // is undefined.
    if (*n < INT_MIN || *n > INT_MAX) return "the argument is out of the integer range";
    b.arg = static_cast<int>(*n);
  } else {
    b.arg = static_cast<float>(*n);
  }
  return std::nullopt;
}

std::string sender_name(const Component& c) { return c.type_name() + " on " + c.game_object().path(); }

// The bindings and listeners are copied first: a handler may change the
// list, or destroy the control itself.
template <class... A>
void fire(Component& sender, const std::vector<UiBinding>& bindings, const UiListeners<A...>& listeners,
          const MethodArg& value, A... args) {
  const auto bound = bindings;
  const auto coded = listeners;
  // The world and the name are fetched before the first handler runs; after that `sender` may be
  // gone and must not be touched.
  World& world = sender.world();
  const std::string who = sender_name(sender);
  for (const auto& b : bound) b.invoke(world, value, who);
  coded.call(args...);
}

// NaN compares unequal even to itself, so in the store methods it would count as a change each
// time. Returns true when the caller must stop.
bool refuse_nan(Component& c, float v) {
  if (!std::isnan(v)) return false;
  c.log().warning(sender_name(c) + ": value not changed, it is not a number");
  return true;
}

}  // namespace

// Everything is looked up by name at call time, so a binding can outlive its target or receiver
// and then merely logs an error. Returns false for a failed lookup, otherwise what World::guard
// returns.
bool UiBinding::invoke(World& world, const MethodArg& value, std::string_view sender) const {
  auto fail = [&](const std::string& why) {
    world.log().error(std::string(sender) + ": handler " + text() + " not called: " + why);
    return false;
  };
  GameObject* o = target.get();
  if (!o) return fail("the target object is missing");
  Component* receiver = nullptr;
  for (const auto& c : o->components())
    if (!c->destroyed() && c->type_name() == component) {
      receiver = c.get();
      break;
    }
  if (!receiver) return fail(o->path() + " has no component " + component);
  const MethodInfo* m = receiver->type_info().method(method);
  if (!m) return fail(component + " has no method \"" + method + "\"");
  const MethodArg a = pass_value ? value : arg;
  return world.guard(receiver, method, [&] { m->call(receiver, a); });
}

std::string UiBinding::text() const {
  return component + "." + method + "(" + arg_text(*this) + ") on " + codec::object_text(target.get());
}

// For "Gamemanager.LevelS(3) on Menu" the '(' is at 18 and " on " at 21, so the argument is the
// one character from 19 and the target starts at 25. `b` is assigned only after all parts have
// parsed.
std::optional<std::string> FieldCodec<UiBinding>::from_text(std::string_view s, UiBinding& b, RefResolver* resolver) {
  const char* form = "expected Component.Method(arg) on Target";
  const size_t on = s.rfind(" on ");
  const size_t open = s.find('(');
  // The order of tests matters: once '(' is known to lie before " on ", `on` is at least 1 and
  // s[on - 1] is a valid index.
  if (on == std::string_view::npos || open == std::string_view::npos || open > on || s[on - 1] != ')') return form;
  const std::string_view call = s.substr(0, open);
  const size_t dot = call.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == call.size()) return form;
  UiBinding out;
  out.component = std::string(call.substr(0, dot));
  out.method = std::string(call.substr(dot + 1));
  if (auto err = parse_arg(s.substr(open + 1, on - 1 - (open + 1)), out)) return err;
  if (auto err = FieldCodec<Ref<GameObject>>::from_text(s.substr(on + 4), out.target, resolver)) return err;
  b = std::move(out);
  return std::nullopt;
}

// Strict about keys, so a misspelt one is reported instead of ignored. A missing or null "arg"
// means no argument, and `b` keeps its old contents on any error.
std::optional<std::string> FieldCodec<UiBinding>::from_json(const nlohmann::json& j, UiBinding& b, RefResolver* resolver) {
  if (!j.is_object()) return "expected a handler {\"target\", \"component\", \"method\", \"arg\"}, found " + codec::json_kind(j);
  for (const auto& [key, v] : j.items())
    if (key != "target" && key != "component" && key != "method" && key != "arg")
      return "unknown key \"" + key + "\" in a handler";
  UiBinding out;
  for (const char* key : {"component", "method"}) {
    // `contains` has to come first: operator[] on a const json object is undefined for a missing
    // key.
    if (!j.contains(key) || !j[key].is_string() || j[key].get<std::string>().empty())
      return std::string("a handler needs \"") + key + "\" as a name";
  }
  out.component = j["component"].get<std::string>();
  out.method = j["method"].get<std::string>();
  if (j.contains("arg")) {
    const auto& a = j["arg"];
    if (a.is_boolean()) {
      out.arg = a.get<bool>();
    } else if (a.is_number_integer()) {
      const auto n = a.get<long long>();
      if (n < INT_MIN || n > INT_MAX) return "\"arg\" is out of the integer range";
      out.arg = static_cast<int>(n);
    } else if (a.is_number_float()) {
      out.arg = a.get<float>();
    } else if (a.is_string() && a.get<std::string>() == "value") {
      out.pass_value = true;
    } else if (!a.is_null()) {
      return "\"arg\" must be a number, true, false or \"value\", found " + codec::json_kind(a);
    }
  }
  // An absent target is handed on as JSON null, leaving the reference codec to decide whether that
  // is acceptable.
  if (auto err = FieldCodec<Ref<GameObject>>::from_json(j.contains("target") ? j["target"] : nlohmann::json(), out.target,
                                                      resolver))
    return "\"target\": " + *err;
  b = std::move(out);
  return std::nullopt;
}

// ---- widgets ----------------------------------------------------------------

void Text::describe(TypeBuilder<Text>& t) {
  t.field("text", &Text::text)
      .field("color", &Text::color)
      .field("font_size", &Text::font_size)
      .field("alignment", &Text::alignment)
      .field("raycast_target", &Text::raycast_target);
}

// Repeats the setter's checks because the "fill_amount" field writes fill_amount_ directly.
float Image::fill_amount() const { return std::isnan(fill_amount_) ? 0.0f : mathf::clamp01(fill_amount_); }

void Image::set_fill_amount(float amount) {
  if (refuse_nan(*this, amount)) return;
  fill_amount_ = mathf::clamp01(amount);
}

void Image::describe(TypeBuilder<Image>& t) {
  t.field("sprite", &Image::sprite)
      .field("color", &Image::color)
      .field("type", &Image::type)
      .field("fill_amount", &Image::fill_amount_)
      .field("raycast_target", &Image::raycast_target)
      .method("set_fill_amount", &Image::set_fill_amount);
}

void Selectable::describe(TypeBuilder<Selectable>& t) { t.field("interactable", &Selectable::interactable); }

bool Button::click() {
  if (!is_interactable()) return false;
  // A click has no value, so a binding with pass_value set receives the default MethodArg. No
  // member is used after this call, as a handler may destroy the button.
  fire(*this, on_click, listeners_, MethodArg{});
  return true;
}

void Button::describe(TypeBuilder<Button>& t) {
  t.inherit<Selectable>().field("on_click", &Button::on_click);
}

// Accepts min_value and max_value in either order. Rounding comes before clamping, so the range
// has the last word: in 0..2.5 with whole numbers, 2.4 gives 2, while 2.5 rounds to 3 and is
// clamped to 2.5.
float Slider::normalize(float v) const {
  const float lo = std::min(min_value, max_value);
  const float hi = std::max(min_value, max_value);
  if (whole_numbers) v = std::round(v);
  return mathf::clamp(v, lo, hi);
}

// Normalized on each read, since the limits and whole_numbers are public and can change after the
// value was stored.
float Slider::value() const { return normalize(std::isnan(value_) ? min_value : value_); }

bool Slider::store(float v) {
  if (refuse_nan(*this, v)) return false;
  const float next = normalize(v);
  // Compares with what readers see, not with the raw value_. With whole numbers and a value of 2,
  // storing 2.3 gives 2 again and counts as no change.
  if (next == value()) return false;
  value_ = next;
  return true;
}

void Slider::set_value(float v) {
  // Both copies of the value are read before any handler runs, so a handler that sets the slider
  // again does not alter what the remaining ones receive.
  if (store(v)) fire(*this, on_value_changed, listeners_, MethodArg{value()}, value());
}

void Slider::set_value_without_notify(float v) { store(v); }

float Slider::normalized_value() const { return mathf::inverse_lerp(min_value, max_value, value()); }

void Slider::set_normalized_value(float t) { set_value(mathf::lerp(min_value, max_value, t)); }

void Slider::describe(TypeBuilder<Slider>& t) {
  t.inherit<Selectable>()
      .field("min_value", &Slider::min_value)
      .field("max_value", &Slider::max_value)
      .field("whole_numbers", &Slider::whole_numbers)
      .field("value", &Slider::value_)
      .field("on_value_changed", &Slider::on_value_changed)
      .method("set_value", &Slider::set_value);
}

float Scrollbar::value() const { return std::isnan(value_) ? 0.0f : mathf::clamp01(value_); }

bool Scrollbar::store(float v) {
  if (refuse_nan(*this, v)) return false;
  const float next = mathf::clamp01(v);
  if (next == value()) return false;
  value_ = next;
  return true;
}

void Scrollbar::set_value(float v) {
  if (store(v)) fire(*this, on_value_changed, listeners_, MethodArg{value()}, value());
}

void Scrollbar::set_value_without_notify(float v) { store(v); }

float Scrollbar::size() const { return std::isnan(size_) ? 0.0f : mathf::clamp01(size_); }

// Fires no event, which lets ScrollRect::follow call it from inside a value listener without
// starting another round.
void Scrollbar::set_size(float s) {
  if (refuse_nan(*this, s)) return;
  size_ = mathf::clamp01(s);
}

void Scrollbar::describe(TypeBuilder<Scrollbar>& t) {
  t.inherit<Selectable>()
      .field("value", &Scrollbar::value_)
      .field("size", &Scrollbar::size_)
      .field("on_value_changed", &Scrollbar::on_value_changed)
      .method("set_value", &Scrollbar::set_value);
}

void Toggle::set_is_on(bool on) {
  if (on == is_on_) return;
  // Written before firing so that handlers reading is_on() see the new state. They are passed
  // `on`, which stays the same even if one of them flips the toggle back.
  is_on_ = on;
  fire(*this, on_value_changed, listeners_, MethodArg{on}, on);
}

bool Toggle::click() {
  if (!is_interactable()) return false;
  set_is_on(!is_on_);
  return true;
}

void Toggle::describe(TypeBuilder<Toggle>& t) {
  t.inherit<Selectable>()
      .field("is_on", &Toggle::is_on_)
      .field("on_value_changed", &Toggle::on_value_changed)
      .method("set_is_on", &Toggle::set_is_on);
}

// ---- layout -----------------------------------------------------------------

void Canvas::describe(TypeBuilder<Canvas>& t) { t.field("sort_order", &Canvas::sort_order); }

// Recursive: the nearest ancestor with a UiRect supplies the parent box, and ancestors with
// neither a UiRect nor a Canvas are passed over. A UiRect on the canvas object itself has its
// anchors and size ignored.
UiBox UiRect::canvas_box() const {
  UiBox parent{0, 0, kCanvasWidth, kCanvasHeight};
  if (get_component<Canvas>()) return parent;  // a canvas covers the screen
  for (const Transform* t = transform().parent(); t; t = t->parent()) {
    const GameObject& o = t->game_object();
    if (const auto* r = o.get_component<UiRect>()) {
      parent = r->canvas_box();
      break;
    }
    // A canvas without a UiRect ends the climb, leaving the full canvas as the parent box.
    if (o.get_component<Canvas>()) break;
  }
  const Vector2 lo{parent.x + anchor_min.x * parent.width, parent.y + anchor_min.y * parent.height};
  const Vector2 hi{parent.x + anchor_max.x * parent.width, parent.y + anchor_max.y * parent.height};
  const Vector2 span = hi - lo;
  // Worked across a 1280 wide parent with pivot 0.5 and no offset: anchors 0 and 1 with size -40
  // give span 1280, w 1240 and x = 640 - 620 = 20, a margin of 20 on both sides. Both anchors at
  // 0.5 with size 100 give span 0, w 100 and x = 590.
  const float w = span.x + size.x;
  const float h = span.y + size.y;
  const Vector2 pivot_at{lo.x + span.x * pivot.x + anchored_position.x, lo.y + span.y * pivot.y + anchored_position.y};
  return {pivot_at.x - w * pivot.x, pivot_at.y - h * pivot.y, w, h};
}

void UiRect::describe(TypeBuilder<UiRect>& t) {
  t.field("anchor_min", &UiRect::anchor_min)
      .field("anchor_max", &UiRect::anchor_max)
      .field("pivot", &UiRect::pivot)
      .field("anchored_position", &UiRect::anchored_position)
      .field("size", &UiRect::size)
      .field("draw_order", &UiRect::draw_order);
}

void ScrollRect::describe(TypeBuilder<ScrollRect>& t) {
  t.field("content", &ScrollRect::content).field("horizontal_scrollbar", &ScrollRect::horizontal_scrollbar);
}

// Must run before the first follow(), which overwrites the content's x. Expects both references to
// be bound.
void ScrollRect::on_create() {
  origin_x_ = content->anchored_position.x;
  // Passing `this` as owner is what makes the raw capture valid: the scrollbar skips the entry
  // once this component is destroyed.
  horizontal_scrollbar->add_listener(this, [this](float) { follow(); });
}

// At once when shown, so a tap in the same frame meets the list where it is drawn.
void ScrollRect::on_enable() { follow(); }

void ScrollRect::on_late_update() { follow(); }

// Sets the position from origin_x_ each time instead of adding to it, so repeated calls do not
// drift. With a view of 400 and content of 1000, travel is 600; value 0.5 puts the content 300
// left of its origin and the handle size is 0.4. Content narrower than the view has travel 0 and a
// full handle.
void ScrollRect::follow() {
  const UiRect* viewport = get_component<UiRect>();
  if (!viewport) return;
  const float view = viewport->canvas_box().width;
  const float whole = content->canvas_box().width;
  const float travel = std::max(0.0f, whole - view);
  content->anchored_position.x = origin_x_ - horizontal_scrollbar->value() * travel;
  horizontal_scrollbar->set_size(whole > 0 ? std::min(1.0f, view / whole) : 1.0f);
}

// Starts at the parent, so a scroll view does not clip its own object. No value means unclipped,
// whereas a box of zero width or height means the viewports do not overlap.
std::optional<UiBox> ui_clip(const GameObject& object) {
  std::optional<UiBox> clip;
  for (const Transform* t = object.transform().parent(); t; t = t->parent()) {
    const GameObject& o = t->game_object();
    const ScrollRect* view = o.get_component<ScrollRect>();
    const UiRect* rect = o.get_component<UiRect>();
    if (!view || !rect || !view->enabled()) continue;
    const UiBox b = rect->canvas_box();
    if (!clip) {
      clip = b;
      continue;
    }
    const float x0 = std::max(clip->x, b.x), y0 = std::max(clip->y, b.y);
    const float x1 = std::min(clip->x + clip->width, b.x + b.width);
    const float y1 = std::min(clip->y + clip->height, b.y + b.height);
    // Spans 0..100 and 80..200 leave 80..100. For 0..100 and 150..200 the difference is -50, which
    // is held at 0 so that no box gets a negative width.
    clip = UiBox{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  }
  return clip;
}

namespace {

struct DrawEntry {
  int sort_order;
  int draw_order;
  // Place in the hierarchy walk, counted on across all canvases; it settles ties in the other two
  // orders.
  size_t index;
  GameObject* object;
};

// Adds a parent before its children, so with equal draw orders a child is drawn over its parent.
// An inactive object drops its whole subtree, while one without a UiRect is left out but its
// children are still visited. The outer canvas's sort_order is handed down unchanged, even past a
// nested canvas.
void collect(GameObject& o, int sort_order, std::vector<DrawEntry>& out) {
  if (!o.active_in_hierarchy()) return;
  if (auto* r = o.get_component<UiRect>()) out.push_back({sort_order, r->draw_order, out.size(), &o});
  for (Transform* child : o.transform().children()) collect(child->game_object(), sort_order, out);
}

bool takes_clicks(const GameObject& o) {
  for (const auto* i : o.get_components<Image>())
    if (i->raycast_target && i->is_active_and_enabled()) return true;
  for (const auto* t : o.get_components<Text>())
    if (t->raycast_target && t->is_active_and_enabled()) return true;
  // Only enabled and shown is asked, not `interactable`: a greyed-out control still takes the
  // point and shields what lies behind it.
  for (const auto* s : o.get_components<Selectable>())
    if (s->is_active_and_enabled()) return true;
  return false;
}

}  // namespace

std::vector<GameObject*> ui_draw_list(World& world) {
  std::vector<DrawEntry> entries;
  for (Canvas* c : world.find_components<Canvas>()) {
    if (!c->is_active_and_enabled()) continue;
    // A canvas inside another is drawn as part of the outer one.
    const Transform* parent = c->transform().parent();
    if (parent && parent->game_object().get_component_in_parent<Canvas>()) continue;
    collect(c->game_object(), c->sort_order, entries);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const DrawEntry& a, const DrawEntry& b) {
    // draw_order is compared across the whole canvas, not among siblings, so a child with -1 is
    // drawn behind a parent with 0. Canvases with equal sort_order are interleaved the same way.
    if (a.sort_order != b.sort_order) return a.sort_order < b.sort_order;
    if (a.draw_order != b.draw_order) return a.draw_order < b.draw_order;
    return a.index < b.index;
  });
  std::vector<GameObject*> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.object);
  return out;
}

GameObject* ui_pick(World& world, Vector2 canvas_point) {
  const auto list = ui_draw_list(world);
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    // The UiRect is present for certain, because collect lists only objects that have one. The
    // walk up for the clip is left until the box is hit.
    if (!takes_clicks(**it) || !(*it)->get_component<UiRect>()->canvas_box().contains(canvas_point)) continue;
    const std::optional<UiBox> clip = ui_clip(**it);
    // A widget clipped away at this point does not block it; the search goes on to those behind.
    if (!clip || clip->contains(canvas_point)) return *it;
  }
  return nullptr;
}

// Stops at the first button or toggle even when it is not interactable, so the tap is not passed
// to one higher up. On an object with both, the button wins.
Selectable* ui_tap_target(GameObject* o) {
  while (o) {
    if (auto* b = o->get_component<Button>()) return b;
    if (auto* t = o->get_component<Toggle>()) return t;
    Transform* parent = o->transform().parent();
    o = parent ? &parent->game_object() : nullptr;
  }
  return nullptr;
}

bool ui_click_at(World& world, Vector2 canvas_point) {
  Selectable* target = ui_tap_target(ui_pick(world, canvas_point));
  // A miss needs no check of its own: ui_tap_target(nullptr) returns nullptr, and both casts then
  // yield nullptr.
  if (auto* b = dynamic_cast<Button*>(target)) return b->click();
  if (auto* t = dynamic_cast<Toggle*>(target)) return t->click();
  return false;
}

}  // namespace engine
