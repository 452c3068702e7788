#pragma once
// Agents walking on a navigation mesh, avoiding each other: a Detour crowd
// behind a small handle API. Every call with an unknown id does nothing and
// answers with a neutral value.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/navigation/nav_mesh.h"

namespace navigation {

using AgentId = int32_t;
inline constexpr AgentId kNoAgent = -1;

struct AgentParams {
  float radius = 0.5f;
  float height = 2.0f;
  float speed = 3.5f;         // metres per second
  float acceleration = 8.0f;  // metres per second squared
  // Slow down when nearing the destination; without it the agent keeps its
  // speed up to the end (and may overshoot it a little).
  bool auto_braking = true;
};

// How agents steer around each other. `sampled` tries many velocities per
// agent and frame; `cheap` only separates neighbours and resolves overlaps,
// which large crowds need to stay within a frame.
enum class Avoidance { sampled, cheap };

// Steering by distance to a focus point (where the player looks from).
// Agents within `near_range` of it (in x-z) are steered in every update with
// the crowd's avoidance. The others take turns: one group in `far_every` per
// update, by the time that group has waited, with neither avoidance nor
// separation (nobody sees them jostle).
struct SteeringFocus {
  bool enabled = false;
  Vec3 point;
  float near_range = 30;  // metres
  int far_every = 8;      // updates per turn of a far agent
};

class Crowd {
 public:
  // The mesh must outlive the crowd. Capacity grows by itself when needed.
  explicit Crowd(const NavMesh& mesh, int capacity = 128);
  ~Crowd();
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  // Places an agent. One placed too far from the mesh is kept, reports that
  // it is off the mesh and never moves (until warped onto the mesh).
  AgentId add(Vec3 position, const AgentParams& params);
  void remove(AgentId id);
  int agent_count() const;
  bool on_mesh(AgentId id) const;
  // Moves the agent to a new position at once, keeping its destination.
  bool warp(AgentId id, Vec3 position);

  void set_params(AgentId id, const AgentParams& params);
  AgentParams params(AgentId id) const;

  // Heads for the point of the mesh nearest to `target` that can be reached;
  // false with a reason when the agent is off the mesh or no mesh lies near
  // the target at all.
  bool set_destination(AgentId id, Vec3 target, std::string* error = nullptr);
  // The point actually headed for.
  Vec3 destination(AgentId id) const;
  void clear_destination(AgentId id);
  // A stopped agent keeps its path and brakes to a stand.
  void set_stopped(AgentId id, bool stopped);
  bool stopped(AgentId id) const;

  bool has_path(AgentId id) const;
  bool path_pending(AgentId id) const;
  // Length of the path still ahead; 0 without a destination, infinity while
  // the path is being computed.
  float remaining_distance(AgentId id) const;
  Vec3 position(AgentId id) const;
  Vec3 velocity(AgentId id) const;

  void set_avoidance(Avoidance avoidance);
  Avoidance avoidance() const;

  void set_focus(const SteeringFocus& focus);
  // Whether the agent was moved by the last update (far agents wait for their turn).
  bool steered(AgentId id) const;

  // Advances every agent by dt seconds; dt <= 0 changes nothing.
  void update(float dt);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace navigation
