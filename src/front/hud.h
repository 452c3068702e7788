#pragma once
// What the window draws over the 3D picture besides the scene's own UI
// widgets: the scope when zoomed, the crosshair when the scene has no
// crosshair image, the current weapon's ammunition, a red edge when the
// player is hit and a marker when his shot strikes, the death fade when the
// scene has no fade image, and the stats overlay. All read from the world;
// nothing here changes it.
#include <deque>
#include <string>
#include <vector>

#include "front/canvas_mapping.h"

struct ImDrawList;
struct ImFont;

namespace engine {
class World;
}

namespace front {

// The figures of the stats overlay, from the last frames.
struct FrameStats {
  double frame_ms_median = 0, frame_ms_p99 = 0;
  int draw_calls = 0;
  int soldiers = 0;
  double physics_ms = 0, navigation_ms = 0;
};

// Frame times of the last `capacity` frames, with their median and 99th
// percentile.
class FrameTimes {
 public:
  explicit FrameTimes(size_t capacity = 240) : capacity_(capacity) {}
  void add(double milliseconds);
  double median() const { return percentile(0.5); }
  double p99() const { return percentile(0.99); }
  // The sample at fraction q of the sorted samples (nearest rank); 0 with none.
  double percentile(double q) const;
  size_t size() const { return samples_.size(); }
  const std::deque<double>& samples() const { return samples_; }

 private:
  size_t capacity_;
  std::deque<double> samples_;
};

// The lines the stats overlay shows.
std::vector<std::string> stats_lines(const FrameStats& stats);
// Physics and navigation cost of the last world step, in milliseconds.
void subsystem_costs(engine::World& world, double& physics_ms, double& navigation_ms);

class Hud {
 public:
  explicit Hud(ImFont* font = nullptr) : font_(font) {}
  // `last_soldier_hit`: game time the player's last shot struck a soldier,
  // for the hit marker.
  void draw(engine::World& world, const CanvasMapping& mapping, ImDrawList& list,
            double last_soldier_hit = -100) const;
  void draw_stats(const FrameStats& stats, ImDrawList& list) const;

 private:
  ImFont* font_;
};

}  // namespace front
