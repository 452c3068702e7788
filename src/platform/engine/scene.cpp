#include "platform/engine/scene.h"

#include "platform/engine/world.h"

namespace engine {

void SceneManager::register_scene(int build_index, std::string name, SceneBuilder builder) {
  builders_[build_index] = {std::move(name), std::move(builder)};
}

std::string SceneManager::scene_name(int build_index) const {
  auto it = builders_.find(build_index);
  return it == builders_.end() ? std::string() : it->second.name;
}

int SceneManager::active_index() const { return world_.active_ ? world_.active_->build_index() : -1; }

void SceneManager::load(int build_index) {
  if (!has_scene(build_index)) {
    world_.log().error("Scene " + std::to_string(build_index) + " is not in the build");
    return;
  }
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
  world_.build_scene(build_index);
  return true;
}

}  // namespace engine
