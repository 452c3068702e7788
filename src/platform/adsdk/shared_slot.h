#pragma once
// A shared_ptr that one thread may replace while another reads it: the
// interface of std::atomic<std::shared_ptr<T>>, without its libstdc++ 12
// implementation, whose load() releases its internal lock with relaxed
// ordering and so does not order a read before a later replacement.

#include <memory>
#include <mutex>
#include <utility>

namespace adsdk {

template <class T>
class SharedSlot {
 public:
  SharedSlot() = default;
  SharedSlot(const SharedSlot&) = delete;
  SharedSlot& operator=(const SharedSlot&) = delete;

  std::shared_ptr<T> load() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  void store(std::shared_ptr<T> value) { exchange(std::move(value)); }

  std::shared_ptr<T> exchange(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    std::swap(value_, value);
    return value;  // the previous ad goes out of the lock
  }

  // Replaces the value only while it is still `expected`; otherwise
  // `expected` receives the current value.
  bool compare_exchange_strong(std::shared_ptr<T>& expected, std::shared_ptr<T> desired) {
    std::shared_ptr<T> previous;
    std::lock_guard lock(mutex_);
    if (value_ != expected) {
      expected = value_;
      return false;
    }
    previous = std::exchange(value_, std::move(desired));
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> value_;
};

}  // namespace adsdk
