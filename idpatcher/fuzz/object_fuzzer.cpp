#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "idpatcher/run.h"

// Any bytes as the object: a run keeps the file's size, and a failed one keeps every byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("object", 0);
  const auto length = static_cast<ssize_t>(size);
  if (ftruncate(fd, length) != 0 || pwrite(fd, data, size, 0) != length) std::abort();

  idpatcher::verbose = -1;
  const auto done = idpatcher::run({.path = "/proc/self/fd/" + std::to_string(fd)});

  std::string after(size + 1, '\0');
  if (pread(fd, after.data(), after.size(), 0) != length) std::abort();
  const std::string_view before(reinterpret_cast<const char*>(data), size);
  if (!done && !(done.error().starts_with("FAILED") && after.starts_with(before))) std::abort();
  return 0;
}
