#include "content/content.h"

#include <cstdlib>

#include "platform/engine/world.h"

namespace content {

std::filesystem::path data_dir() {
  if (const char* env = std::getenv("LONGSHOT_DATA_DIR"); env && *env) return env;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec)
    for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
      if (std::filesystem::is_directory(dir / "data" / "scenes")) return dir / "data";
  return "data";
}

void install(engine::World& world) {
  // Placeholder scenes until the menu and mission scenes are built from data.
  world.scenes().register_scene(0, "Menu", [](engine::World&, engine::Scene&) {});
  world.scenes().register_scene(1, "Missions", [](engine::World&, engine::Scene&) {});
}

}  // namespace content
