#pragma once
// Hands work from any thread to the main thread, which runs it once a frame.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace adsdk {

class MainThreadExecutor {
 public:
  // Any thread. The action runs on the main thread during the next frame.
  void execute_in_update(std::function<void()> action);

  // Runs one action for run_pending; the engine passes its guard, so an
  // action that throws is reported and ends alone.
  using Guard = std::function<void(const std::function<void()>& action)>;
  void set_guard(Guard guard) { guard_ = std::move(guard); }

  // Main thread, once a frame: runs, in the order queued, every action queued
  // before this call, each through the guard when one is set. Actions queued
  // while it runs wait for the next frame.
  std::size_t run_pending();

  std::size_t pending() const;

 private:
  Guard guard_;
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
};

}  // namespace adsdk
