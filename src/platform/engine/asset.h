#pragma once
// Assets: shared, named data that components refer to (audio clips, sprites,
// textures, materials, shaders). They are not scene objects: they live in the
// world's asset library for as long as anything holds them.
#include <memory>
#include <string>

namespace engine {

class Asset {
 public:
  explicit Asset(std::string name = {}) : name_(std::move(name)) {}
  virtual ~Asset() = default;
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

 private:
  std::string name_;
};

template <class T>
using AssetRef = std::shared_ptr<T>;

}  // namespace engine
