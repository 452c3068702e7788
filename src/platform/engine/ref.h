#pragma once
// Handles between scene objects. A Ref knows when its target has been
// destroyed: it then compares equal to nullptr, and dereferencing it throws
// MissingReference, which the engine catches at the edge of every call into
// game code (life-cycle call, handler, scheduled call, routine step), logs
// with the component and field, and ends that call. No dangling pointer is
// ever followed.
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

// Thrown by a Ref that is used while it points at nothing.
class MissingReference : public std::exception {
 public:
  MissingReference(const void* ref_address, const char* type_name)
      : ref_address_(ref_address), type_name_(type_name) {}
  const char* what() const noexcept override { return "missing reference"; }
  const void* ref_address() const { return ref_address_; }
  const char* type_name() const { return type_name_; }

 private:
  const void* ref_address_;
  const char* type_name_;
};

// Every engine object that can be referred to owns one of these; a Ref holds
// a weak copy, so it sees the object's end without the object knowing its refs.
using LifeToken = std::shared_ptr<const int>;
using WeakLife = std::weak_ptr<const int>;

// Finds the life token of anything a Ref can point at, through the
// `engine_life` overload declared next to each referable type
// (GameObject, Component, Transform).
template <class T>
struct RefTraits {
  static WeakLife life(const T& target) { return engine_life(target); }
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { reset(target); }
  Ref(T& target) { reset(&target); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
  Ref(const Ref<U>& other) {
    if (U* p = other.get()) reset(static_cast<T*>(p));
  }

  void reset(T* target = nullptr) {
    ptr_ = target;
    life_ = target ? RefTraits<std::remove_const_t<T>>::life(*target) : WeakLife{};
  }

  // The target, or nullptr when it was never set or has been destroyed.
  T* get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }

  T* operator->() const { return &deref(); }
  T& operator*() const { return deref(); }
  T& deref() const {
    T* p = get();
    if (!p) throw MissingReference(this, typeid(T).name());
    return *p;
  }

  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* ptr_ = nullptr;
  WeakLife life_;
};

}  // namespace engine
