/*
 * Turns objects about their own axes, by frame or by physics step.
 */
#include "scene/spinners.h"

namespace scene {

void Rotate::describe(engine::TypeBuilder<Rotate>& t) { t.field("speed", &Rotate::speed); }

void Rotate::on_update() {
  // At speed 90, a frame of 0.02 s turns the object 1.8 degrees.
  transform().rotate(engine::Vector3::up(), speed * time().delta_time, engine::Space::self);
}

void Medi_box_Ro::describe(engine::TypeBuilder<Medi_box_Ro>& t) { t.field("speed", &Medi_box_Ro::speed); }

void Medi_box_Ro::on_fixed_update() { transform().rotate(engine::Vector3{-speed, 0, 0}, engine::Space::self); }

}  // namespace scene
