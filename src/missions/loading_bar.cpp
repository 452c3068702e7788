/*
 * Polls the scene load on each update, so both outputs follow it without events and fall back to 0
 * when no load exists.
 */
#include "missions/loading_bar.h"

namespace missions {

void LoadingBar::describe(engine::TypeBuilder<LoadingBar>& t) {
  t.field("bar", &LoadingBar::bar).field("fill", &LoadingBar::fill);
}

void LoadingBar::on_update() {
  if (!bar->enabled()) return;
  const auto load = world().scenes().async_load();
  const float progress = load ? load->progress : 0.0f;
  bar->set_float("progress", progress);
  fill->set_fill_amount(progress);
}

}  // namespace missions
