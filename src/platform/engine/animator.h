#pragma once
// The animator: named parameters that game code sets and the window's
// renderer reads to pick animations. There is no authored controller, so
// setting a parameter declares it; names are case-sensitive ("walk" and
// "Walk" are two parameters). Reading one that was never set gives false or
// 0 and logs that once per name.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace engine {

class Animator : public Component {
 public:
  enum class Kind { flag, real, integer, trigger };
  struct Parameter {
    Kind kind = Kind::flag;
    bool flag = false;  // a bool parameter, or a trigger that is set
    float real = 0;
    int integer = 0;
  };

  float speed = 1;  // playback speed of the animations

  void set_bool(std::string_view name, bool value);
  bool get_bool(std::string_view name) const;
  void set_float(std::string_view name, float value);
  float get_float(std::string_view name) const;
  void set_integer(std::string_view name, int value);
  int get_integer(std::string_view name) const;
  // A trigger stays set until it is reset or consumed by the animation.
  void set_trigger(std::string_view name);
  void reset_trigger(std::string_view name);
  bool is_trigger_set(std::string_view name) const;
  // Clears a set trigger and says whether it was set.
  bool consume_trigger(std::string_view name);

  bool has_parameter(std::string_view name) const { return parameters_.find(name) != parameters_.end(); }
  const std::map<std::string, Parameter, std::less<>>& parameters() const { return parameters_; }
  // "Idle=false Run=true speed=2.5": for the console's get.
  std::string parameters_text() const;

  static void describe(TypeBuilder<Animator>& t);

 private:
  const Parameter* find(std::string_view name) const;
  Parameter& slot(std::string_view name, Kind kind);

  std::map<std::string, Parameter, std::less<>> parameters_;
  mutable std::set<std::string, std::less<>> reported_missing_;
};

}  // namespace engine
