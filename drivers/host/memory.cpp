/*
 * Hands out zeroed, guarded blocks and keeps a ledger of what has been taken, memory or not, so
 * that overruns, double frees and leaks come to light. Releasing something erases its entry, which
 * also destroys its block and so checks the guard. Serial numbers grow with each entry, which lets
 * a LeakCheck tell later holdings from earlier ones. One mutex covers the ledger, the serials and
 * the countdown to a failing allocation.
 */
#include "drivers/host/memory.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "drivers/host/context.h"
#include "drivers/host/fault.h"

namespace host {
namespace {

/// Zeroed memory with a guard after it. A write to the guard is found when the block is freed, or
/// under AddressSanitizer at once.
class Block {
 public:
  explicit Block(std::size_t size)
      : bytes_(std::make_unique<u8[]>(size + kGuardSize)), guard_(bytes_.get() + size, kGuardSize) {
    // The guard must be filled before it is poisoned, as AddressSanitizer would report the writes
    // afterwards. For a size of 10, it covers bytes 10 to 25.
    std::ranges::fill(guard_, kGuardByte);
    ASAN_POISON_MEMORY_REGION(guard_.data(), guard_.size());
  }

  ~Block() {
    // Makes the guard readable again for the count below, and for whoever gets this memory next.
    ASAN_UNPOISON_MEMORY_REGION(guard_.data(), guard_.size());
    require(std::ranges::count(guard_, kGuardByte) == kGuardSize, "a buffer was overrun");
  }

  void* data() const { return bytes_.get(); }

 private:
  static constexpr int kGuardSize = 16;
  static constexpr u8 kGuardByte = 0xcc;

  std::unique_ptr<u8[]> bytes_;
  std::span<u8> guard_;
};

struct Holding {
  std::uint64_t serial;
  const char* what;
  // Null for what came through hold, which has no memory of its own.
  std::unique_ptr<Block> block;
};

std::mutex ledger_lock;
std::unordered_map<const void*, Holding> ledger;
std::uint64_t next_serial = 0;
int allocations_to_failure = 0;

void enter(const void* resource, const char* what, std::unique_ptr<Block> block) {
  const std::lock_guard lock(ledger_lock);
  const bool fresh = ledger.try_emplace(resource, next_serial++, what, std::move(block)).second;
  require(fresh, "something was registered twice");
}

bool allocation_fails() {
  const std::lock_guard lock(ledger_lock);
  // With a countdown of 2, the first allocation lowers it to 1 and succeeds, and the second
  // reaches 0 and fails. At 0 it stays, so later ones succeed.
  return allocations_to_failure > 0 && --allocations_to_failure == 0;
}

}  // namespace

void* allocate(std::size_t size, gfp_t flags, const char* what) {
  if (flags == GFP_KERNEL) might_sleep();
  if (allocation_fails()) return nullptr;
  auto block = std::make_unique<Block>(size);
  void* data = block->data();
  enter(data, what, std::move(block));
  return data;
}

void hold(const void* resource, const char* what) { enter(resource, what, nullptr); }

void release(const void* resource) {
  const std::lock_guard lock(ledger_lock);
  require(ledger.erase(resource) == 1, "something was freed twice, or was never taken");
}

LeakCheck::LeakCheck() {
  const std::lock_guard lock(ledger_lock);
  first_serial_ = next_serial;
}

void LeakCheck::check() const {
  const std::lock_guard lock(ledger_lock);
  for (const auto& [resource, holding] : ledger) {
    // The first serial is the one that the next entry was to get when the check was made, so
    // equality counts as later.
    if (holding.serial >= first_serial_) fault(std::string("leaked ") + holding.what);
  }
}

FailingAllocation::FailingAllocation(int nth) {
  const std::lock_guard lock(ledger_lock);
  allocations_to_failure = nth;
}

FailingAllocation::~FailingAllocation() {
  const std::lock_guard lock(ledger_lock);
  allocations_to_failure = 0;
}

bool FailingAllocation::fired() const {
  const std::lock_guard lock(ledger_lock);
  return allocations_to_failure == 0;
}

}  // namespace host

void* kzalloc(size_t size, gfp_t flags) { return host::allocate(size, flags, "memory"); }

void kfree(const void* block) {
  if (block) host::release(block);
}

extern "C" ssize_t strscpy(char* to, const char* from, size_t size) {
  // The size must be at least 1, or the subtraction wraps round. With a size of 4, "abc" is copied
  // whole and gives 3, while "abcd" leaves "abc" and gives -E2BIG.
  const size_t length = strnlen(from, size - 1);
  std::memcpy(to, from, length);
  to[length] = '\0';
  return from[length] == '\0' ? static_cast<ssize_t>(length) : -E2BIG;
}
