/*
 * Sets app-wide cursor flags on focus gain; focus loss returns early.
 */
#include "scene/mouse_lock.h"

namespace scene {

void MouseLock::on_application_focus(bool focused) {
  if (!focused) return;
  world().app().cursor_locked = true;
  world().app().cursor_visible = false;
}

}  // namespace scene
