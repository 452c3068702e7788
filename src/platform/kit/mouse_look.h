#pragma once
// Mouse look: turns its object by the look input. Before its first frame it
// takes the look sensitivity the game's `look_sensitivity` hook gives (the
// game reads it from the profile), as the sensitivity of all mouse looks and
// as its own amount; each frame it turns by look input x amount x time scale.
#include <array>
#include <string_view>

#include "platform/engine/engine.h"
#include "platform/engine/value_codecs.h"

namespace kit {

enum class LookAxes { both, horizontal, vertical };

class MouseLook : public engine::Component {
 public:
  static constexpr float kDefaultSensitivity = 3.0f;
  // The class-wide sensitivity, shared by every mouse look.
  static float sensitivity;

  LookAxes axes = LookAxes::both;
  float sensitivityAmt = kDefaultSensitivity;
  float minimumY = -60;  // degrees below the horizon
  float maximumY = 60;   // and above it

  // Working state: yaw and pitch in degrees.
  float rotationX = 0;
  float rotationY = 0;

  static void describe(engine::TypeBuilder<MouseLook>& t);
  void on_start() override;
  void on_update() override;

 private:
  void apply();
};

}  // namespace kit

namespace engine {
template <>
struct EnumNames<kit::LookAxes> {
  static constexpr const char* type = "LookAxes";
  static constexpr std::array<std::string_view, 3> names{"both", "horizontal", "vertical"};
};
}  // namespace engine
