#pragma once
// Routines: C++20 coroutines owned by a component, resumed by the world's
// scheduler on scaled game time.
//
//   engine::Routine Soldier::Patrol() {
//     co_await engine::wait_seconds(0.3f);
//     co_await engine::next_frame();
//     co_await start_routine(Turn());   // waits until Turn has ended
//   }
//
// g++ 12 miscompiles some co_await forms: every co_await that yields a value
// stands in its own statement, and awaiters have constructors.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace engine {

class Component;
class Scheduler;

// What a suspended routine waits for.
enum class RoutineWait { none, seconds, frame, routine };

struct RoutineState {
  std::coroutine_handle<> handle;
  Component* owner = nullptr;
  Scheduler* scheduler = nullptr;
  std::string name;  // for the log, and for stop by name
  std::uint64_t id = 0;
  RoutineWait wait = RoutineWait::none;
  double until_time = 0;          // for seconds: game time at which to resume
  std::uint64_t until_frame = 0;  // for frame: frame count at which to resume
  std::shared_ptr<RoutineState> awaited;
  bool done = false;
  bool running = false;         // on the call stack right now
  bool stop_requested = false;  // stopped while running; destroyed on return
  std::exception_ptr error;
  ~RoutineState();
};

// The return type of a routine. Move-only; a Routine that is never started
// destroys its coroutine frame.
class Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {
      if (state) state->error = std::current_exception();
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = other.handle_;
      other.handle_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  bool valid() const { return static_cast<bool>(handle_); }
  Handle release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_;
};

// A started routine. Empty when the start failed (unknown name, hidden object).
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool running() const { return state_ && !state_->done; }
  bool valid() const { return static_cast<bool>(state_); }
  const std::shared_ptr<RoutineState>& state() const { return state_; }

  // co_await on a handle waits until that routine has ended.
  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<RoutineState> s) : awaited_(std::move(s)) {}
    bool await_ready() const noexcept { return !awaited_ || awaited_->done; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}

   private:
    std::shared_ptr<RoutineState> awaited_;
  };
  Awaiter operator co_await() const { return Awaiter(state_); }

 private:
  std::shared_ptr<RoutineState> state_;
};

// Waits this many seconds of scaled game time (0 or less: until the next frame).
class WaitSeconds {
 public:
  explicit WaitSeconds(float seconds) : seconds_(seconds) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}

 private:
  float seconds_;
};

// Waits until the next frame.
class NextFrame {
 public:
  NextFrame() = default;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
};

inline WaitSeconds wait_seconds(float seconds) { return WaitSeconds(seconds); }
inline NextFrame next_frame() { return NextFrame(); }

}  // namespace engine
