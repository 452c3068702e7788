/*
 * Keeps scene builders by build index and turns load requests into one index for the end of the
 * frame. load and load_async just record a request, which take_due_load later hands out, while
 * load_now calls replace_active_ at once.
 */
#include "platform/engine/scene.h"

#include "platform/engine/world.h"

namespace engine {

void SceneManager::register_scene(int build_index, std::string name, SceneBuilder builder) {
  // Registering an index again replaces its name and builder.
  builders_[build_index] = {std::move(name), std::move(builder)};
}

std::string SceneManager::scene_name(int build_index) const {
  auto it = builders_.find(build_index);
  return it == builders_.end() ? std::string() : it->second.name;
}

const SceneBuilder* SceneManager::builder(int build_index) const {
  auto it = builders_.find(build_index);
  return it == builders_.end() ? nullptr : &it->second.builder;
}

int SceneManager::active_index() const {
  const Scene* active = world_.active_scene();
  return active ? active->build_index() : -1;
}

void SceneManager::load(int build_index) {
  if (!has_scene(build_index)) {
    world_.log().error("Scene " + std::to_string(build_index) + " is not in the build");
    return;
  }
  // A second call before the frame ends overwrites the first, so the last index wins.
  pending_ = build_index;
}

std::shared_ptr<const AsyncLoad> SceneManager::load_async(int build_index) {
  auto op = std::make_shared<AsyncLoad>();
  op->build_index = build_index;
  if (!has_scene(build_index)) {
    world_.log().error("Scene " + std::to_string(build_index) + " is not in the build");
    op->done = true;
    return op;
  }
  // A newer request replaces one still under way.
  async_ = op;
  async_frames_left_ = async_frames_;
  return op;
}

bool SceneManager::load_now(int build_index) {
  if (!has_scene(build_index)) {
    world_.log().error("Scene " + std::to_string(build_index) + " is not in the build");
    return false;
  }
  replace_active_(build_index);
  return true;
}

int SceneManager::take_due_load() {
  int load = pending_;
  pending_ = -1;
  if (load < 0 && async_) {
    // With 4 frames, progress reads 0.25, 0.5 and 0.75, and the fourth call returns the index. A
    // frame with a synchronous load skips this countdown.
    if (--async_frames_left_ <= 0) {
      load = async_->build_index;
      async_->progress = 1;
      async_->done = true;
      async_.reset();
    } else {
      async_->progress = 1.0f - static_cast<float>(async_frames_left_) / static_cast<float>(async_frames_);
    }
  }
  // Without this the same scene would be built again some frames later; an asynchronous load of
  // another scene goes on.
  if (load >= 0 && async_ && async_->build_index == load) async_.reset();
  return load;
}

}  // namespace engine
