#pragma once
// A multicast event that handlers may join from any thread and that the
// network raises on whichever thread it delivers on.

#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace adsdk {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  void connect(Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(handler));
  }

  // Handlers run without the lock held, so they may connect more handlers.
  void emit(const Args&... args) const {
    std::vector<Handler> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = handlers_;
    }
    for (const Handler& handler : snapshot) handler(args...);
  }

  std::size_t handler_count() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Handler> handlers_;
};

}  // namespace adsdk
