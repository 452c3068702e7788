#pragma once
// Behaviours that scenes carry without any behaviour of their own. They keep
// their names so scene data that places them still loads.
#include "platform/engine/engine.h"

namespace scene {

class Checking : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<Checking>&) {}
};

class NewBehaviourScript : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<NewBehaviourScript>&) {}
};

class OilTankerExplosion : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<OilTankerExplosion>&) {}
};

}  // namespace scene
