#pragma once
// A loading bar of the mission list: while its animator is enabled (the menu
// enables it when the player picks its mission), it shows the progress of
// the scene load under way, 0 before one starts and 1 when it is done, as
// the fill of its image and as the animator's float parameter "progress".
#include "platform/engine/engine.h"

namespace missions {

class LoadingBar : public engine::Component {
 public:
  engine::Ref<engine::Animator> bar;
  engine::Ref<engine::Image> fill;

  static void describe(engine::TypeBuilder<LoadingBar>& t);

  void on_update() override;
};

}  // namespace missions
