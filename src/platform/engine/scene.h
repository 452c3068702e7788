#pragma once
// Scenes: a registry of build indices to builders, the active scene and the
// objects it owns, synchronous and asynchronous loads.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;
class Scene;
class GameObject;

// Fills a freshly made scene with its objects. Life-cycle calls of the
// objects made here wait until the builder has finished, so fields set by
// the builder are in place when creation runs.
using SceneBuilder = std::function<void(World&, Scene&)>;

class Scene {
 public:
  Scene(int build_index, std::string name) : build_index_(build_index), name_(std::move(name)) {}
  int build_index() const { return build_index_; }
  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  // Set by a builder whose data did not load (the scene then holds what was
  // made before the failure: nothing, for scene data); empty otherwise.
  void set_load_error(std::string error) { load_error_ = std::move(error); }
  const std::string& load_error() const { return load_error_; }

 private:
  friend class World;
  int build_index_;
  std::string name_;
  std::string load_error_;
  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
};

// Progress of an asynchronous load, for loading bars.
struct AsyncLoad {
  int build_index = -1;
  float progress = 0;  // 0 to 1
  bool done = false;
};

class SceneManager {
 public:
  // replace_active builds a scene in place of the active one (the world's).
  SceneManager(World& world, std::function<void(int build_index)> replace_active)
      : world_(world), replace_active_(std::move(replace_active)) {}

  void register_scene(int build_index, std::string name, SceneBuilder builder);
  bool has_scene(int build_index) const { return builders_.count(build_index) > 0; }
  std::string scene_name(int build_index) const;
  // The builder of a scene in the build, or null.
  const SceneBuilder* builder(int build_index) const;

  // The index of the active scene (-1 before the first load).
  int active_index() const;

  // Replaces the active scene at the end of the current frame.
  void load(int build_index);
  // Loads over several frames (progress for loading bars) and replaces the
  // active scene at the end of the frame in which it is ready.
  std::shared_ptr<const AsyncLoad> load_async(int build_index);
  // The asynchronous load under way, or none (loading bars read it).
  std::shared_ptr<const AsyncLoad> async_load() const { return async_; }
  // Loads now, outside the frame loop (start-up, tests).
  bool load_now(int build_index);

  // Frames an asynchronous load takes (at least 1).
  void set_async_frames(int frames) { async_frames_ = frames < 1 ? 1 : frames; }

  // The end-of-frame step: the scene to build now, or -1. A synchronous
  // load wins over an asynchronous one requested earlier (and drops it when
  // both name the same scene); an asynchronous load advances one frame and
  // is due in the frame it is ready.
  int take_due_load();

 private:
  struct Entry {
    std::string name;
    SceneBuilder builder;
  };
  World& world_;
  std::function<void(int)> replace_active_;
  std::map<int, Entry> builders_;
  int pending_ = -1;  // a synchronous load requested this frame
  std::shared_ptr<AsyncLoad> async_;
  int async_frames_left_ = 0;
  int async_frames_ = 4;
};

}  // namespace engine
