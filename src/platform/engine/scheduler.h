/*
 * Queues delayed method calls and coroutines for components, and runs what is due on each pass.
 * Cancelling or stopping marks an entry, and the matching run_due pass erases it at its end, so
 * indices stay valid while callbacks add work. A routine runs inside start() up to its first wait;
 * later passes resume it.
 */
#pragma once
// Scheduled calls and routines of components, on scaled game time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace engine {

class Component;
class World;

class Scheduler {
 public:
  explicit Scheduler(World& world) : world_(world) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // interval < 0: a single call.
  void invoke(Component& c, std::string_view method, double due, float interval);
  void cancel_invokes(const Component& c);
  void cancel_invoke(const Component& c, std::string_view method);
  bool is_invoking(const Component& c, std::string_view method) const;
  void run_due_invokes();

  RoutineHandle start(Component& owner, Routine routine, std::string name);
  void stop(const RoutineHandle& routine);
  void stop(const Component& owner, std::string_view name);
  void stop_all(const Component& owner);
  void run_due_routines();

  // Everything of a component that is going away.
  void forget(const Component& c) {
    cancel_invokes(c);
    stop_all(c);
  }

  // Ends every routine and drops every call (world teardown).
  void clear();

  double game_time() const;
  std::uint64_t frame() const;
  size_t routine_count() const;
  // Cancelled calls still count until run_due_invokes erases them.
  size_t invoke_count() const { return invokes_.size(); }

 private:
  struct Invoke {
    const Component* component;
    WeakLife life;
    std::string method;
    double due;
    // Added to the old due time: due 6 with interval 2 gives 8, even after a late run.
    float interval;
    std::uint64_t seq;
    bool cancelled = false;
  };
  void resume(const std::shared_ptr<RoutineState>& s);
  // A running routine is only flagged here; resume() destroys its frame once it suspends.
  void finish(RoutineState& s);
  bool ready(const RoutineState& s) const;

  World& world_;
  std::vector<Invoke> invokes_;
  std::vector<std::shared_ptr<RoutineState>> routines_;
  std::uint64_t next_seq_ = 1;
  std::uint64_t next_routine_id_ = 1;
};

}  // namespace engine
