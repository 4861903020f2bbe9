#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/host/kernel.h"

namespace host {

/// As `kzalloc`. A leak is reported as `what`, which must be a literal.
void* allocate(std::size_t size, gfp_t flags, const char* what);

/// Room for a `T`, and for `extra` bytes after it.
template <typename T>
T* allocate(gfp_t flags, const char* what, std::size_t extra = 0) {
  return static_cast<T*>(allocate(sizeof(T) + extra, flags, what));
}

/// Enters something that is not memory, such as a registration, among the things that can leak.
void hold(const void* resource, const char* what);
void release(const void* resource);

/// Marks a moment. What is taken after it must be given back before `check`.
class LeakCheck {
 public:
  LeakCheck();
  void check() const;

 private:
  std::uint64_t first_serial_;
};

/// While it lives, the Nth allocation from now (counting from 1) fails.
class FailingAllocation {
 public:
  explicit FailingAllocation(int nth);
  FailingAllocation(const FailingAllocation&) = delete;
  ~FailingAllocation();

  bool fired() const;
};

}  // namespace host
