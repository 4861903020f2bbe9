#include "vesk/daemon/profiler.h"

#include <gperftools/profiler.h>
#include <sys/mman.h>

#include <cerrno>
#include <limits>

#include "vesk/base/file.h"
#include "vesk/i18n/messages.h"

// jemalloc reads this when the process starts; profiling cannot be made possible later. With one
// arena, a call's thread reuses the memory that the last one freed instead of faulting in more.
extern "C" const char* const malloc_conf = "prof:true,prof_active:false,narenas:1";

// Weak, because a sanitizer brings an allocator of its own.
extern "C" [[gnu::weak]] int mallctl(const char* name, void* old_value, std::size_t* old_size,
                                     void* new_value, std::size_t new_size);

namespace vesk::daemon {
namespace {

using Wait = std::function<void()>;

/// Both profilers insist on a path. This gives them one to a file that only we can reach.
Result<std::string> inMemoryFile(const std::function<Result<>(const char* path)>& write) {
  const Descriptor file(memfd_create("profile", MFD_CLOEXEC));
  if (!file) return SystemError(errno);
  VESK_TRY(write(Sprintf("/proc/self/fd/%d", file.Get()).c_str()));
  return ReadAll(file.Get(), std::numeric_limits<int>::max());
}

Result<std::string> captureCpu(const Wait& wait) {
  return inMemoryFile([&](const char* path) -> Result<> {
    if (ProfilerStart(path) == 0) return Fail("couldn't start the CPU profiler");
    wait();
    ProfilerStop();
    return {};
  });
}

template <class T>
Result<> setAllocator(const char* name, T value) {
  const int error = mallctl ? mallctl(name, nullptr, nullptr, &value, sizeof value) : ENOSYS;
  if (error != 0) return SystemError("mallctl", name, error);
  return {};
}

Result<std::string> captureHeap(const Wait& wait) {
  constexpr std::size_t kLog2OfBytesPerSample = 12;
  return inMemoryFile([&](const char* path) -> Result<> {
    VESK_TRY(setAllocator("prof.reset", kLog2OfBytesPerSample));
    VESK_TRY(setAllocator("prof.active", true));
    wait();
    const auto dumped = setAllocator("prof.dump", path);
    VESK_TRY(setAllocator("prof.active", false));
    return dumped;
  });
}

Result<std::string> captureTimeline(Timeline& timeline, const Wait& wait) {
  timeline.Start();
  wait();
  return timeline.Stop();
}

}  // namespace

Result<std::string> Profiler::Capture(std::string_view type, const Wait& wait) {
  const auto alone = [&](std::mutex& running, const auto& capture) -> Result<std::string> {
    const std::unique_lock lock(running, std::try_to_lock);
    if (!lock) return Fail("%s profiling is already running", type);
    return capture();
  };
  if (type == "cpu") return alone(cpu_, [&] { return captureCpu(wait); });
  if (type == "mem") return alone(mem_, [&] { return captureHeap(wait); });
  if (type == "trace") return alone(trace_, [&] { return captureTimeline(timeline_, wait); });
  return Fail("unknown type of profiling");
}

}  // namespace vesk::daemon
