#include "platform/engine/scheduler.h"

#include <algorithm>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/world.h"

namespace engine {

namespace {
// Game time is summed frame by frame; a call due "in 6 seconds" must not miss
// its frame by a rounding error of the sum.
constexpr double kTimeSlack = 1e-6;
}  // namespace

Scheduler::~Scheduler() { clear(); }

void Scheduler::clear() {
  for (auto& s : routines_) finish(*s);
  routines_.clear();
  invokes_.clear();
}

double Scheduler::game_time() const { return world_.time().time; }
std::uint64_t Scheduler::frame() const { return world_.time().frame_count; }

void Scheduler::invoke(Component& c, std::string_view method, double due, float interval) {
  invokes_.push_back({&c, engine_life(c), std::string(method), due, interval, next_seq_++});
}

void Scheduler::cancel_invokes(const Component& c) {
  for (auto& i : invokes_)
    if (i.component == &c) i.cancelled = true;
}

void Scheduler::cancel_invoke(const Component& c, std::string_view method) {
  for (auto& i : invokes_)
    if (i.component == &c && i.method == method) i.cancelled = true;
}

bool Scheduler::is_invoking(const Component& c, std::string_view method) const {
  for (const auto& i : invokes_)
    if (i.component == &c && !i.cancelled && !i.life.expired() && i.method == method) return true;
  return false;
}

void Scheduler::run_due_invokes() {
  const double now = game_time();
  // Due calls in order of their due time, then of scheduling.
  std::vector<size_t> due;
  for (size_t i = 0; i < invokes_.size(); ++i)
    if (!invokes_[i].cancelled && invokes_[i].due <= now + kTimeSlack) due.push_back(i);
  std::sort(due.begin(), due.end(), [&](size_t a, size_t b) {
    const Invoke& x = invokes_[a];
    const Invoke& y = invokes_[b];
    return x.due != y.due ? x.due < y.due : x.seq < y.seq;
  });
  // Calls made while these run are appended and nothing is erased before the
  // pass ends, so the indices stay valid.
  for (size_t index : due) {
    auto it = invokes_.begin() + static_cast<std::ptrdiff_t>(index);
    if (it->cancelled) continue;
    if (it->life.expired()) {
      it->cancelled = true;
      continue;
    }
    auto* c = const_cast<Component*>(it->component);
    std::string method = it->method;
    if (it->interval < 0) it->cancelled = true;
    else it->due = it->interval > 0 ? it->due + it->interval : now + kTimeSlack * 2;
    // A hidden object's components do not run: the call is skipped (a
    // repeating call comes again at its next interval).
    if (!c->game_object().active_in_hierarchy()) continue;
    const MethodInfo* m = c->type_info().method(method);
    if (!m) {
      world_.log().error("Scheduled call of unknown method " + c->type_name() + "." + method);
      continue;
    }
    world_.guard(c, method, [&] { m->call(c, MethodArg{}); });
  }
  std::erase_if(invokes_, [](const Invoke& i) { return i.cancelled; });
}

RoutineHandle Scheduler::start(Component& owner, Routine routine, std::string name) {
  if (!routine.valid()) return {};
  auto s = std::make_shared<RoutineState>();
  Routine::Handle h = routine.release();
  h.promise().state = s.get();
  s->handle = h;
  s->owner = &owner;
  s->scheduler = this;
  s->name = std::move(name);
  s->id = next_routine_id_++;
  routines_.push_back(s);
  resume(s);  // runs at once up to its first wait
  return RoutineHandle(s);
}

void Scheduler::finish(RoutineState& s) {
  if (s.running) {
    s.stop_requested = true;
    return;
  }
  s.done = true;
  if (s.handle) {
    s.handle.destroy();
    s.handle = {};
  }
  s.awaited.reset();
}

void Scheduler::stop(const RoutineHandle& routine) {
  if (routine.state()) finish(*routine.state());
}

void Scheduler::stop(const Component& owner, std::string_view name) {
  for (auto& s : routines_)
    if (s->owner == &owner && s->name == name && !s->done) finish(*s);
}

void Scheduler::stop_all(const Component& owner) {
  for (auto& s : routines_)
    if (s->owner == &owner && !s->done) finish(*s);
}

bool Scheduler::ready(const RoutineState& s) const {
  switch (s.wait) {
    case RoutineWait::none:
      return true;
    case RoutineWait::seconds:
      return game_time() + kTimeSlack >= s.until_time;
    case RoutineWait::frame:
      return frame() >= s.until_frame;
    case RoutineWait::routine:
      return !s.awaited || s.awaited->done;
  }
  return true;
}

void Scheduler::resume(const std::shared_ptr<RoutineState>& s) {
  if (s->done || s->running || !s->handle) return;
  s->wait = RoutineWait::none;
  s->awaited.reset();
  s->running = true;
  s->handle.resume();
  s->running = false;
  if (s->error) {
    std::exception_ptr error = s->error;
    s->error = nullptr;
    world_.report_failure(s->owner, "routine " + (s->name.empty() ? std::string("(unnamed)") : s->name), error);
    finish(*s);
    return;
  }
  if (s->stop_requested || s->handle.done()) {
    const bool completed = s->handle.done() && !s->stop_requested;
    finish(*s);
    // A routine waiting for this one goes on in the same frame.
    if (completed) {
      std::vector<std::shared_ptr<RoutineState>> waiting;
      for (const auto& other : routines_)
        if (!other->done && other->wait == RoutineWait::routine && other->awaited == s) waiting.push_back(other);
      for (const auto& w : waiting) resume(w);
    }
  }
}

void Scheduler::run_due_routines() {
  // Routines run in the order they were started; one started during this
  // pass has already run up to its first wait.
  const size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    std::shared_ptr<RoutineState> s = routines_[i];
    if (!s->done && ready(*s)) resume(s);
  }
  std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& s) { return s->done; });
}

size_t Scheduler::routine_count() const {
  size_t n = 0;
  for (const auto& s : routines_)
    if (!s->done) ++n;
  return n;
}

}  // namespace engine
