/*
 * Steers agents over a navigation mesh with a Detour crowd. Each id names a slot holding the
 * agent's parameters, target and last known position, so an agent can leave the mesh or move into
 * a bigger crowd and keep its id. Callers add an agent, give it a destination, call update
 * regularly and read the position back. Changes to speed, stopping or avoidance pass through
 * set_params, which keeps slot and Detour agent in step. With a focus enabled, near agents move on
 * every update while far ones take turns in groups, using the time they have waited.
 */
#include "platform/navigation/crowd.h"

#include <DetourCrowd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/navigation/detour_impl.h"

namespace navigation {

namespace {

// Larger agents than this are placed and avoided as if they were this big.
constexpr float kMaxAgentRadius = 2.0f;
// Destinations are looked for in growing boxes around the requested point.
constexpr float kDestinationSearch[][3] = {{2, 4, 2}, {10, 20, 10}, {50, 100, 50}, {250, 500, 250}};

float dist3(const float* a, const float* b) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Two numberings meet here: an AgentId indexes the slots, while Slot::index belongs to the Detour
// crowd. The second changes on a warp or when the crowd grows, so it must not be kept elsewhere.
struct Crowd::Impl {
  struct Slot {
    bool used = false;
    int index = -1;  // in the Detour crowd; -1 while off the mesh
    AgentParams params;
    bool stopped = false;
    bool has_target = false;
    // Moved onto the mesh once a request finds a polygon; it means something only while has_target
    // is set.
    Vec3 target;
    Vec3 position;  // kept for agents off the mesh
    bool far = false;      // beyond the focus's near range
    bool steered = false;  // moved by the last update
  };

  const NavMesh& mesh;
  dtCrowd* crowd = nullptr;
  int capacity = 0;
  // Slots that have a Detour index; reaching capacity makes place grow the crowd.
  int in_crowd = 0;
  std::vector<Slot> slots;
  std::vector<AgentId> free_ids;
  Avoidance avoidance = Avoidance::sampled;
  SteeringFocus focus;
  std::vector<float> far_waited;  // seconds each far group has waited for its turn
  // Counts the updates made with a focus, to choose the far group whose turn it is.
  std::uint64_t updates = 0;
  std::vector<int> parked;        // agents left out of the current pass
  // Real parameters of the agents whose top speed was raised for the current pass.
  std::vector<std::pair<int, dtCrowdAgentParams>> restore;

  // At least 1, because growing doubles the capacity and 0 would stay 0.
  Impl(const NavMesh& m, int cap) : mesh(m) { build(std::max(cap, 1)); }
  ~Impl() { dtFreeCrowd(crowd); }

  void build(int cap) {
    // Frees any earlier crowd together with its agents, so grow has to save positions and clear
    // indices before calling this. On the first call the pointer is null, which Detour accepts.
    dtFreeCrowd(crowd);
    crowd = dtAllocCrowd();
    capacity = cap;
    crowd->init(cap, kMaxAgentRadius, mesh.impl().mesh);
    // Filter 0 and avoidance preset 0 are the ones detour_params selects for each agent.
    crowd->getEditableFilter(0)->setIncludeFlags(kWalkableFlag);
    dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
    p.velBias = 0.5f;
    // Divisions, rings and depth decide how many velocities are sampled, so raising them costs
    // time for each agent that uses avoidance.
    p.adaptiveDivs = 5;
    p.adaptiveRings = 2;
    p.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(0, &p);
  }

  // Null for negative, out-of-range and removed ids, which is how the public methods ignore them.
  // An id that has been reused leads to its new agent. The pointer lasts until an added agent
  // makes the vector reallocate.
  Slot* slot(AgentId id) {
    if (id < 0 || size_t(id) >= slots.size() || !slots[size_t(id)].used) return nullptr;
    return &slots[size_t(id)];
  }
  const Slot* slot(AgentId id) const { return const_cast<Impl*>(this)->slot(id); }

  const dtCrowdAgent* agent(const Slot& s) const { return s.index >= 0 ? crowd->getAgent(s.index) : nullptr; }

  // Derives everything from the slot, the far range and the avoidance mode. A change to any of
  // these reaches Detour only when the parameters are built and sent again.
  dtCrowdAgentParams detour_params(const Slot& s) const {
    dtCrowdAgentParams p{};
    p.radius = std::min(s.params.radius, kMaxAgentRadius);
    p.height = s.params.height;
    p.maxAcceleration = s.params.acceleration;
    // Stopping is a top speed of 0. The target and path remain, so the agent goes on without a new
    // request.
    p.maxSpeed = s.stopped ? 0.0f : s.params.speed;
    // Far agents only keep out of each other's bodies: a short neighbour search.
    p.collisionQueryRange = p.radius * (s.far ? 2 : 12);
    // Ranges grow with the radius: at 0.5 a near agent looks for neighbours within 6 units, a far
    // one within 1, and paths are optimised within 15.
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2.0f;
    // Being far outranks the avoidance mode: such agents keep turn anticipation and nothing else.
    p.updateFlags = s.far                           ? DT_CROWD_ANTICIPATE_TURNS
                    : avoidance == Avoidance::sampled ? DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE |
                                                            DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS |
                                                            DT_CROWD_OPTIMIZE_TOPO
                                                      : DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
  }

  // Puts the slot into the Detour crowd at pos; false when no mesh lies
  // under or near it.
  bool place(Slot& s, Vec3 pos) {
    // Stored before the checks, so an agent that finds no mesh still reports the point it was
    // given.
    s.position = pos;
    if (!physics::is_finite(pos)) return false;
    // Near enough means over a polygon, within the agent's height vertically.
    Vec3 nearest;
    bool over = false;
    // A radius of 0.5 and a height of 2 search 1 unit to each side and 2 up and down.
    Vec3 half{s.params.radius * 2, s.params.height, s.params.radius * 2};
    if (!mesh.nearest_point(pos, half, &nearest, &over) || !over) return false;
    // Growing places the other agents through this same function. This slot is not among them, as
    // its index is still -1, and the doubled capacity has room for them all.
    if (in_crowd >= capacity) grow();
    dtCrowdAgentParams p = detour_params(s);
    float at[3] = {nearest.x, nearest.y, nearest.z};
    int index = crowd->addAgent(at, &p);
    if (index < 0) return false;
    s.index = index;
    ++in_crowd;
    // Asks for the path again, which is how a target survives a warp or a bigger crowd.
    if (s.has_target) request(s);
    return true;
  }

  void unplace(Slot& s) {
    if (s.index < 0) return;
    // Read while the agent still exists, since afterwards the stored position is the only one
    // left.
    s.position = position(s);
    crowd->removeAgent(s.index);
    s.index = -1;
    --in_crowd;
  }

  // A bigger Detour crowd, with every agent put back where it stood.
  void grow() {
    std::vector<Slot*> placed;
    for (Slot& s : slots)
      if (s.used && s.index >= 0) {
        // Must come before the index is cleared, because the position is read through it.
        s.position = position(s);
        s.index = -1;
        placed.push_back(&s);
      }
    // Each successful place counts up again from here.
    in_crowd = 0;
    build(capacity * 2);
    // Agents are added anew, so they start from rest and wait for a new path to their kept target.
    for (Slot* s : placed) place(*s, s->position);
  }

  bool request(Slot& s) {
    float at[3] = {s.target.x, s.target.y, s.target.z};
    dtPolyRef ref = 0;
    float nearest[3];
    for (auto& half : kDestinationSearch) {
      // The smallest box that holds a polygon wins, and larger ones are tried only after it fails.
      // Detour can report success with a reference of 0 when nothing was found, so both are
      // tested.
      if (dtStatusSucceed(mesh.impl().query->findNearestPoly(at, half, &mesh.impl().filter, &ref, nearest)) && ref)
        break;
      ref = 0;
    }
    if (!ref) return false;
    // From here on the target is the point on the mesh, not the point asked for.
    s.target = {nearest[0], nearest[1], nearest[2]};
    return crowd->requestMoveTarget(s.index, ref, nearest);
  }

  // One Detour update of the agents that `in_pass` picks; the others are
  // parked (marked inactive) meanwhile, so they neither move nor count as
  // neighbours.
  template <class F>
  void step(float dt, F in_pass) {
    parked.clear();
    restore.clear();
    for (Slot& s : slots) {
      if (!s.used || s.index < 0) continue;
      if (!in_pass(s)) {
        dtCrowdAgent* a = crowd->getEditableAgent(s.index);
        // Only agents switched off here are noted, so the end of the pass does not revive one that
        // was already inactive.
        if (a->active) {
          a->active = false;
          parked.push_back(s.index);
        }
        continue;
      }
      // Must precede the update, which reads the raised speed.
      brake_compensation(s);
    }
    crowd->update(dt, nullptr);
    // Put back at once, so the raised speed lasts for one pass and does not build up.
    for (auto& [index, p] : restore) crowd->updateAgentParameters(index, &p);
    for (int index : parked) crowd->getEditableAgent(index)->active = true;
  }

  // Detour always brakes within two radii of the goal; an agent without
  // auto-braking gets its top speed raised there to cancel that out.
  void brake_compensation(const Slot& s) {
    if (s.params.auto_braking || s.stopped || !s.has_target) return;
    const dtCrowdAgent* a = agent(s);
    // Detour brakes only when the last corner it sees is the end of the path, so there is nothing
    // to cancel before that.
    if (a->targetState != DT_CROWDAGENT_TARGET_VALID || a->ncorners == 0 ||
        !(a->cornerFlags[a->ncorners - 1] & DT_STRAIGHTPATH_END))
      return;
    float slow_radius = a->params.radius * 2;
    float left = remaining(s);
    // Below a thousandth of a unit the agent has practically arrived, and the division below would
    // blow up.
    if (left >= slow_radius || left < 1e-3f) return;
    dtCrowdAgentParams p = a->params;
    restore.emplace_back(s.index, p);
    // Detour scales the speed by distance over slowing radius, and this multiplies by the inverse.
    // With a speed of 3, a slowing radius of 1 and 0.25 left, the top speed becomes 12, which
    // braking brings back to about 3. The factor stops at 50, reached at a fiftieth of the radius.
    p.maxSpeed = s.params.speed * std::min(slow_radius / left, 50.0f);
    crowd->updateAgentParameters(s.index, &p);
  }

  Vec3 position(const Slot& s) const {
    const dtCrowdAgent* a = agent(s);
    return a ? Vec3{a->npos[0], a->npos[1], a->npos[2]} : s.position;
  }

  // Path length from the agent through its corners; when the corners do not
  // reach the end, the whole corridor is straightened to measure it.
  float remaining(const Slot& s) const {
    const dtCrowdAgent* a = agent(s);
    if (!a || !s.has_target) return 0;
    switch (a->targetState) {
      case DT_CROWDAGENT_TARGET_REQUESTING:
      case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
      case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
        // The length is not known yet. Infinity keeps a caller that tests for a small distance
        // from taking a waiting agent for one that has arrived.
        return std::numeric_limits<float>::infinity();
      case DT_CROWDAGENT_TARGET_VALID:
        break;
      default:
        // No target or a failed request leaves no path to measure.
        return 0;
    }
    if (a->ncorners > 0 && (a->cornerFlags[a->ncorners - 1] & DT_STRAIGHTPATH_END)) {
      float sum = 0;
      const float* prev = a->npos;
      for (int i = 0; i < a->ncorners; ++i) {
        sum += dist3(prev, &a->cornerVerts[i * 3]);
        prev = &a->cornerVerts[i * 3];
      }
      return sum;
    }
    const dtPathCorridor& c = a->corridor;
    if (c.getPathCount() == 0) return dist3(a->npos, c.getTarget());
    // At most 256 points are measured; a path with more corners counts up to there.
    constexpr int kMax = 256;
    float pts[kMax * 3];
    int n = 0;
    mesh.impl().query->findStraightPath(a->npos, c.getTarget(), c.getPath(), c.getPathCount(), pts, nullptr, nullptr,
                                        &n, kMax);
    float sum = 0;
    const float* prev = a->npos;
    // The first point is the start of the path, so it adds next to nothing.
    for (int i = 0; i < n; ++i) {
      sum += dist3(prev, &pts[i * 3]);
      prev = &pts[i * 3];
    }
    return sum;
  }
};

Crowd::Crowd(const NavMesh& mesh, int capacity) : impl_(std::make_unique<Impl>(mesh, capacity)) {}
Crowd::~Crowd() = default;

// Hands out an id even when no mesh lies at the position; on_mesh tells the difference, and a
// later warp can place the agent. Ids of removed agents are used again, the latest one first.
AgentId Crowd::add(Vec3 position, const AgentParams& params) {
  AgentId id;
  if (!impl_->free_ids.empty()) {
    id = impl_->free_ids.back();
    impl_->free_ids.pop_back();
  } else {
    id = AgentId(impl_->slots.size());
    impl_->slots.emplace_back();
  }
  Impl::Slot& s = impl_->slots[size_t(id)];
  // Clears what the previous owner of a reused slot left behind, such as its target or stopped
  // flag.
  s = {};
  s.used = true;
  s.params = params;
  impl_->place(s, position);
  return id;
}

void Crowd::remove(AgentId id) {
  Impl::Slot* s = impl_->slot(id);
  // An id that is already removed ends here, so it cannot enter the free list twice.
  if (!s) return;
  impl_->unplace(*s);
  s->used = false;
  impl_->free_ids.push_back(id);
}

int Crowd::agent_count() const { return int(impl_->slots.size() - impl_->free_ids.size()); }

bool Crowd::on_mesh(AgentId id) const {
  const Impl::Slot* s = impl_->slot(id);
  return s && s->index >= 0;
}

bool Crowd::warp(AgentId id, Vec3 position) {
  Impl::Slot* s = impl_->slot(id);
  if (!s) return false;
  // The agent is taken out and added anew, losing its velocity and path, while its target is kept.
  // If the new place has no mesh, it stays off the mesh.
  impl_->unplace(*s);
  return impl_->place(*s, position);
}

void Crowd::set_params(AgentId id, const AgentParams& params) {
  Impl::Slot* s = impl_->slot(id);
  if (!s) return;
  // Stored for agents off the mesh too; placing them later picks the values up.
  s->params = params;
  if (s->index >= 0) {
    dtCrowdAgentParams p = impl_->detour_params(*s);
    impl_->crowd->updateAgentParameters(s->index, &p);
  }
}

AgentParams Crowd::params(AgentId id) const {
  const Impl::Slot* s = impl_->slot(id);
  return s ? s->params : AgentParams{};
}

bool Crowd::set_destination(AgentId id, Vec3 target, std::string* error) {
  Impl::Slot* s = impl_->slot(id);
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (!s) return fail("no such agent");
  if (s->index < 0) return fail("the agent is not on the navigation mesh");
  if (!physics::is_finite(target)) return fail("the destination is not a finite point");
  // Saved because the request works on the slot's own target. If no mesh is found, the old target
  // returns and Detour has not been touched, so the agent keeps following its earlier path.
  Vec3 before = s->target;
  bool had = s->has_target;
  s->target = target;
  s->has_target = true;
  if (!impl_->request(*s)) {
    s->target = before;
    s->has_target = had;
    return fail("no navigation mesh near the destination");
  }
  return true;
}

Vec3 Crowd::destination(AgentId id) const {
  const Impl::Slot* s = impl_->slot(id);
  // Without a target this is the agent's own position, and for an unknown id the default position
  // of an empty slot.
  return s && s->has_target ? s->target : impl_->position(s ? *s : Impl::Slot{});
}

void Crowd::clear_destination(AgentId id) {
  Impl::Slot* s = impl_->slot(id);
  if (!s) return;
  s->has_target = false;
  if (s->index >= 0) impl_->crowd->resetMoveTarget(s->index);
}

void Crowd::set_stopped(AgentId id, bool stopped) {
  Impl::Slot* s = impl_->slot(id);
  if (!s || s->stopped == stopped) return;
  s->stopped = stopped;
  // The parameters are unchanged; sending them again applies the top speed that depends on the
  // stopped flag.
  set_params(id, s->params);
}

bool Crowd::stopped(AgentId id) const {
  const Impl::Slot* s = impl_->slot(id);
  return s && s->stopped;
}

bool Crowd::has_path(AgentId id) const {
  const Impl::Slot* s = impl_->slot(id);
  const dtCrowdAgent* a = s ? impl_->agent(*s) : nullptr;
  return a && s->has_target && a->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool Crowd::path_pending(AgentId id) const {
  const Impl::Slot* s = impl_->slot(id);
  const dtCrowdAgent* a = s ? impl_->agent(*s) : nullptr;
  // The slot's own flag is tested as well, so a cleared destination no longer counts as pending.
  if (!a || !s->has_target) return false;
  return a->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
         a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

float Crowd::remaining_distance(AgentId id) const {
  const Impl::Slot* s = impl_->slot(id);
  return s ? impl_->remaining(*s) : 0.0f;
}

Vec3 Crowd::position(AgentId id) const {
  const Impl::Slot* s = impl_->slot(id);
  return s ? impl_->position(*s) : Vec3{};
}

Vec3 Crowd::velocity(AgentId id) const {
  const Impl::Slot* s = impl_->slot(id);
  const dtCrowdAgent* a = s ? impl_->agent(*s) : nullptr;
  return a ? Vec3{a->vel[0], a->vel[1], a->vel[2]} : Vec3{};
}

void Crowd::set_avoidance(Avoidance avoidance) {
  if (impl_->avoidance == avoidance) return;
  impl_->avoidance = avoidance;
  for (size_t i = 0; i < impl_->slots.size(); ++i)
    if (impl_->slots[i].used) set_params(AgentId(i), impl_->slots[i].params);
}

Avoidance Crowd::avoidance() const { return impl_->avoidance; }

void Crowd::set_focus(const SteeringFocus& focus) {
  impl_->focus = focus;
  // At least one group, because update takes a remainder by this number.
  impl_->focus.far_every = std::max(1, focus.far_every);
  // Switching the focus off returns far agents to full parameters here, since an update without a
  // focus does not look at the far flag.
  if (!focus.enabled)
    for (size_t i = 0; i < impl_->slots.size(); ++i)
      if (impl_->slots[i].used && impl_->slots[i].far) {
        impl_->slots[i].far = false;
        set_params(AgentId(i), impl_->slots[i].params);
      }
}

bool Crowd::steered(AgentId id) const {
  const Impl::Slot* s = impl_->slot(id);
  return s && s->steered;
}

void Crowd::update(float dt) {
  // The negated comparison also turns away NaN; infinity needs its own test.
  if (!(dt > 0) || !std::isfinite(dt)) return;
  Impl& m = *impl_;
  if (!m.focus.enabled) {
    for (Impl::Slot& s : m.slots) s.steered = s.used && s.index >= 0;
    m.step(dt, [](const Impl::Slot&) { return true; });
    return;
  }
  const int groups = m.focus.far_every;
  // Existing groups keep their waiting time when the number changes, and new ones start at 0.
  m.far_waited.resize(size_t(groups), 0.0f);
  for (float& waited : m.far_waited) waited += dt;
  // With 3 groups the turns run 0, 1, 2, 0. A slot belongs to the group of its id modulo 3, so ids
  // 1 and 4 move together.
  const int due = int(m.updates++ % std::uint64_t(groups));
  const float range2 = m.focus.near_range * m.focus.near_range;
  for (size_t i = 0; i < m.slots.size(); ++i) {
    Impl::Slot& s = m.slots[i];
    if (!s.used || s.index < 0) continue;
    const Vec3 p = m.position(s);
    // Distance is measured on the level and compared squared, so height does not count and no root
    // is needed.
    const float dx = p.x - m.focus.point.x, dz = p.z - m.focus.point.z;
    const bool far = dx * dx + dz * dz > range2;
    // Parameters are sent again only when an agent crosses the range, not on every update.
    if (far != s.far) {
      s.far = far;
      set_params(AgentId(i), s.params);
    }
    s.steered = !far || int(i % size_t(groups)) == due;
  }
  m.step(dt, [](const Impl::Slot& s) { return !s.far; });
  // With 4 groups and steps of 0.02 s, a far agent moves once in 4 updates by 0.08 s, so it covers
  // about the same ground as a near one.
  m.step(m.far_waited[size_t(due)], [&](const Impl::Slot& s) { return s.far && s.steered; });
  // Reset even if the group was empty, so an agent joining it later does not jump ahead by old
  // waiting time.
  m.far_waited[size_t(due)] = 0;
}

}  // namespace navigation
