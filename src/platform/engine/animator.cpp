/*
 * Keeps an animator's named parameters and lets them be read back as flag, number or integer.
 * Setters go through slot, which creates the parameter and fixes its kind; the typed getters go
 * through find, which warns about names never set, and convert from the stored kind. Triggers are
 * flags that stay set until reset_trigger or consume_trigger clears them.
 */
#include "platform/engine/animator.h"

#include "platform/engine/field_codec.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace engine {

const Animator::Parameter* Animator::find(std::string_view name) const {
  auto it = parameters_.find(name);
  if (it != parameters_.end()) return &it->second;
  // insert reports true only for a name not yet in the set, so a getter called every frame logs a
  // missing parameter once.
  if (reported_missing_.insert(std::string(name)).second)
    log().warning("Animator on " + game_object().path() + ": parameter \"" + std::string(name) +
                  "\" was never set; it reads as false or 0");
  return nullptr;
}

// The last setter decides the kind: set_bool on a trigger's name turns it into a plain flag, and
// consume_trigger then returns false for it.
Animator::Parameter& Animator::slot(std::string_view name, Kind kind) {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) it = parameters_.emplace(std::string(name), Parameter{}).first;
  it->second.kind = kind;
  return it->second;
}

void Animator::set_bool(std::string_view name, bool value) { slot(name, Kind::flag).flag = value; }

// Reads across kinds the way a number converts to a flag, so a parameter set
// as one kind and read as another still gives a sensible answer.
bool Animator::get_bool(std::string_view name) const {
  const Parameter* p = find(name);
  if (!p) return false;
  switch (p->kind) {
    case Kind::real: return p->real != 0;
    case Kind::integer: return p->integer != 0;
    // Triggers land here as well, so reading one as a bool does not clear it.
    default: return p->flag;
  }
}

void Animator::set_float(std::string_view name, float value) { slot(name, Kind::real).real = value; }

float Animator::get_float(std::string_view name) const {
  const Parameter* p = find(name);
  if (!p) return 0;
  switch (p->kind) {
    case Kind::real: return p->real;
    case Kind::integer: return static_cast<float>(p->integer);
    default: return p->flag ? 1.0f : 0.0f;
  }
}

void Animator::set_integer(std::string_view name, int value) { slot(name, Kind::integer).integer = value; }

int Animator::get_integer(std::string_view name) const {
  const Parameter* p = find(name);
  if (!p) return 0;
  switch (p->kind) {
    // The cast drops the fraction: 2.9 reads as 2 and 0.5 as 0, although get_bool gives true for
    // 0.5.
    case Kind::real: return static_cast<int>(p->real);
    case Kind::integer: return p->integer;
    default: return p->flag ? 1 : 0;
  }
}

void Animator::set_trigger(std::string_view name) { slot(name, Kind::trigger).flag = true; }

void Animator::reset_trigger(std::string_view name) { slot(name, Kind::trigger).flag = false; }

// Looks the name up directly instead of through find, so asking about a trigger that was never set
// logs nothing.
bool Animator::is_trigger_set(std::string_view name) const {
  auto it = parameters_.find(name);
  return it != parameters_.end() && it->second.kind == Kind::trigger && it->second.flag;
}

// Tests and clears in one call, so each set_trigger is taken at most once; setting it twice before
// that still counts as one.
bool Animator::consume_trigger(std::string_view name) {
  auto it = parameters_.find(name);
  if (it == parameters_.end() || it->second.kind != Kind::trigger || !it->second.flag) return false;
  it->second.flag = false;
  return true;
}

// Builds one line of name=value pairs separated by spaces, such as "grounded=true jump=unset".
std::string Animator::parameters_text() const {
  std::string out;
  for (const auto& [name, p] : parameters_) {
    if (!out.empty()) out += ' ';
    out += name + '=';
    switch (p.kind) {
      case Kind::real: out += codec::format_float(p.real); break;
      case Kind::integer: out += std::to_string(p.integer); break;
      case Kind::trigger: out += p.flag ? "set" : "unset"; break;
      case Kind::flag: out += p.flag ? "true" : "false"; break;
    }
  }
  return out;
}

void Animator::describe(TypeBuilder<Animator>& t) {
  t.field("speed", &Animator::speed).property("parameters", &Animator::parameters_text);
}

}  // namespace engine
