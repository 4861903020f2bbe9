// The C library's functions through which libzfs reaches the kernel. What is not about ZFS is
// passed on to the real ones.

// The fortified forms of these functions are inline, and could not be defined here.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "testing/zfs-sim/device.h"
#include "testing/zfs-sim/faults.h"
#include "testing/zfs-sim/mounts.h"
#include "testing/zfs-sim/store.h"

#define REAL(function) reinterpret_cast<decltype(&(function))>(dlsym(RTLD_NEXT, #function))

namespace {

using namespace zfs_sim;

bool is(const char* text, std::string_view wanted) { return text && text == wanted; }

/// libzfs looks under /sys to learn that the module is loaded and which properties it knows. The
/// simulator's folder stands in for every such entry.
const char* redirect(const char* path) {
  const std::string_view asked = path;
  return asked.starts_with("/sys/module/zfs") || asked.starts_with("/sys/fs/zfs") ? kFolder : path;
}

/// Runs `request` and returns as a system call does.
int system_call(auto request) {
  try {
    request();
    return 0;
  } catch (const Refusal& refusal) {
    errno = refusal.code().value();
    return -1;
  }
}

/// Calls `open` with `path`, or, in place of the kernel's mount table, with a file that holds ours.
FILE* open_stream(const char* path, auto open) {
  if (!is(path, "/proc/self/mounts") || !Store::exists()) return open(path);
  const auto table = mount_table(Store());
  const int file = memfd_create("mounts", MFD_CLOEXEC);
  FILE* stream = write(file, table.data(), table.size()) == std::ssize(table)
                     ? open(("/proc/self/fd/" + std::to_string(file)).c_str())
                     : nullptr;
  close(file);
  return stream;
}

}  // namespace

extern "C" {

int access(const char* path, int mode) noexcept { return REAL(access)(redirect(path), mode); }

int stat64(const char* path, struct stat64* status) noexcept {
  return REAL(stat64)(redirect(path), status);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  const auto mode = creates ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  return REAL(open64)(is(path, "/dev/zfs") && Store::exists() ? "/dev/null" : path, flags, mode);
}

int ioctl(int file, unsigned long number, ...) noexcept {
  va_list arguments;
  va_start(arguments, number);
  auto* record = va_arg(arguments, void*);
  va_end(arguments);
  if (!is_zfs_request(number)) return REAL(ioctl)(file, number, record);
  return system_call([&] { answer(number, record); });
}

FILE* fopen64(const char* path, const char* mode) {
  return open_stream(path, [&](const char* file) { return REAL(fopen64)(file, mode); });
}

FILE* freopen64(const char* path, const char* mode, FILE* stream) {
  return open_stream(path, [&](const char* file) { return REAL(freopen64)(file, mode, stream); });
}

int mount(const char* source, const char* target, const char* type, unsigned long flags,
          const void* options) noexcept {
  if (!is(type, "zfs")) return REAL(mount)(source, target, type, flags, options);
  return system_call([&] {
    admit(Request::kMount, source);
    Store store;
    mount_with_files(store, source, target);
  });
}

int umount2(const char* target, int flags) noexcept {
  const auto name = Store::exists() ? mounted_on(Store(), target) : std::nullopt;
  if (!name) return REAL(umount2)(target, flags);
  return system_call([&] {
    admit(Request::kUnmount, *name);
    Store store;
    unmount(store, *name, (flags & MNT_DETACH) != 0);
  });
}

int umount(const char* target) noexcept { return umount2(target, 0); }

}  // extern "C"
