#pragma once
// Lets an SDK client that may go away hand out callbacks safely: a callback
// wrapped by the gate does nothing once the gate is closed, and close() waits
// for a wrapped callback that is running on another thread right now. The
// callbacks themselves may run on any thread, and may run gated callbacks
// in turn.

#include <memory>
#include <mutex>
#include <utility>

namespace adsdk {

class CallbackGate {
 public:
  CallbackGate() : state_(std::make_shared<State>()) {}
  ~CallbackGate() { close(); }
  CallbackGate(const CallbackGate&) = delete;
  CallbackGate& operator=(const CallbackGate&) = delete;

  template <class F>
  auto wrap(F callback) const {
    return [state = state_, callback = std::move(callback)](auto&&... args) {
      std::lock_guard lock(state->mutex);
      if (state->open) callback(std::forward<decltype(args)>(args)...);
    };
  }

  void close() {
    std::lock_guard lock(state_->mutex);
    state_->open = false;
  }

  bool open() const {
    std::lock_guard lock(state_->mutex);
    return state_->open;
  }

 private:
  struct State {
    std::recursive_mutex mutex;
    bool open = true;
  };
  std::shared_ptr<State> state_;
};

}  // namespace adsdk
