#pragma once
// The running components of one per-frame or application call, in frame
// order, for the world's passes. A pass walks it by index without
// allocating; what changes during the pass takes effect as it would in a walk
// over every object: a component removed before the pass reaches it is not
// called, one added behind the pass's position waits for the next pass, one
// added ahead of it is called in this pass. Only the world uses this.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Component;

// Frame order: objects by their place in the scenes (surviving objects
// first), then components in the order they were added to their object.
struct DispatchKey {
  std::uint64_t object = 0;
  std::uint64_t component = 0;
  auto operator<=>(const DispatchKey&) const = default;
};

class DispatchList {
 public:
  void insert(Component* c, DispatchKey key) {
    const size_t at = position(key);
    if (at < keys_.size() && keys_[at] == key) {  // its own slot, emptied during a pass
      if (!items_[at]) --removed_;
      items_[at] = c;
      return;
    }
    keys_.insert(keys_.begin() + std::ptrdiff_t(at), key);
    items_.insert(items_.begin() + std::ptrdiff_t(at), c);
    for (Walk* w = walks_; w; w = w->outer)
      if (at <= w->at) ++w->at;
  }

  // Empties the slot; slots are squeezed out when no pass is walking.
  void remove(DispatchKey key) {
    const size_t at = position(key);
    if (at >= keys_.size() || keys_[at] != key || !items_[at]) return;
    items_[at] = nullptr;
    ++removed_;
    if (!walks_ && removed_ * 2 > items_.size()) compact();
  }

  template <class F>
  void walk(F&& fn) {
    if (!walks_ && removed_) compact();
    Walk w{0, walks_};
    walks_ = &w;
    struct Leave {
      DispatchList& list;
      Walk& w;
      ~Leave() { list.walks_ = w.outer; }
    } leave{*this, w};
    for (; w.at < items_.size(); ++w.at)
      if (Component* c = items_[w.at]) fn(c);
  }

  size_t size() const { return items_.size() - removed_; }

 private:
  // The position of a pass under way; nested passes (an application event
  // sent from inside a handler of the same event) form a chain.
  struct Walk {
    size_t at;
    Walk* outer;
  };

  size_t position(DispatchKey key) const {
    return size_t(std::lower_bound(keys_.begin(), keys_.end(), key) - keys_.begin());
  }

  void compact() {
    size_t out = 0;
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i]) {
        items_[out] = items_[i];
        keys_[out] = keys_[i];
        ++out;
      }
    items_.resize(out);
    keys_.resize(out);
    removed_ = 0;
  }

  std::vector<DispatchKey> keys_;
  std::vector<Component*> items_;  // null: removed while a pass was walking
  size_t removed_ = 0;
  Walk* walks_ = nullptr;
};

}  // namespace engine
