// handles.h: the table behind every handle that the layer gives out.
//
// A handle is an opaque number, never a pointer: values come from one process-wide counter
// and are never reused, so a released handle, a made-up one or a handle of another kind
// simply is not found, and nothing ever reaches freed memory through it. Each kind of object
// (keys, windows, device contexts, GDI objects, image lists, sound devices) keeps its own
// table; the live count of a table is what tests read to see leaks.
//
// Tables are safe to use from any thread; objects found through Find() belong to the thread
// that owns the kind (the popup's thread), except where a kind says otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace vek {

// The next handle value, shared by every table.
std::uintptr_t NextHandleValue();

template <class T>
class HandleTable {
 public:
  // Takes ownership of `object` and returns its new handle value.
  std::uintptr_t Add(std::unique_ptr<T> object) {
    const std::uintptr_t value = NextHandleValue();
    std::lock_guard lock(mutex_);
    objects_.emplace(value, std::move(object));
    return value;
  }

  // The object behind `value`, or nullptr when it is not a live handle of this table.
  T* Find(std::uintptr_t value) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(value);
    return it == objects_.end() ? nullptr : it->second.get();
  }

  template <class H>
  T* Find(H handle) const {
    return Find(reinterpret_cast<std::uintptr_t>(handle));
  }

  // Removes the handle and hands the object back (nullptr when it was not live).
  std::unique_ptr<T> Remove(std::uintptr_t value) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(value);
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<T> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

  template <class H>
  std::unique_ptr<T> Remove(H handle) {
    return Remove(reinterpret_cast<std::uintptr_t>(handle));
  }

  std::size_t Live() const {
    std::lock_guard lock(mutex_);
    return objects_.size();
  }

  // Calls f(value, object) for every live object, in no set order. `f` must not add to or
  // remove from this table.
  template <class F>
  void ForEach(F&& f) const {
    std::lock_guard lock(mutex_);
    for (const auto& [value, object] : objects_) f(value, *object);
  }

 private:
  mutable std::mutex mutex_;                                        // guards objects_
  std::unordered_map<std::uintptr_t, std::unique_ptr<T>> objects_;  // live handles
};

template <class H>
H ToHandle(std::uintptr_t value) {
  return reinterpret_cast<H>(value);
}

}  // namespace vek
