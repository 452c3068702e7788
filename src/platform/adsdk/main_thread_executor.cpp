/*
 * Holds the mutex only to push an action or to swap the queue into a local batch. Actions then run
 * unlocked, so they may call execute_in_update themselves without deadlock.
 */
#include "platform/adsdk/main_thread_executor.h"

#include <utility>

namespace adsdk {

void MainThreadExecutor::execute_in_update(std::function<void()> action) {
  // An empty function would throw std::bad_function_call once the batch calls it.
  if (!action) return;
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(action));
}

std::size_t MainThreadExecutor::run_pending() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
  }
  for (auto& action : batch) {
    if (guard_) guard_(action);
    else action();
  }
  return batch.size();
}

std::size_t MainThreadExecutor::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace adsdk
