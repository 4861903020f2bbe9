/*
 * Wraps open, read and write so that a failure comes back as an Error built from errno and an open
 * descriptor has one owner that closes it. ReadFile joins OpenFile and ReadAll, while ReadAll and
 * WriteAll borrow a bare descriptor and leave it open.
 */
#include "vesk/base/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace vesk {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  // The old descriptor is closed when `previous` goes out of scope. Release runs before the
  // exchange, so assigning an object to itself keeps its descriptor.
  const Descriptor previous(std::exchange(fd_, other.Release()));
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

Result<Descriptor> OpenFile(const std::string& path, int flags, mode_t mode) {
  // The kernel would stop at the NUL and open some other file.
  if (path.contains('\0')) return SystemError("open", path, EINVAL);
  Descriptor file(open(path.c_str(), flags | O_CLOEXEC, mode));
  if (!file) return SystemError("open", path, errno);
  return file;
}

Result<std::string> ReadAll(int fd, std::size_t limit) {
  std::string bytes;
  std::array<char, 16384> chunk{};
  while (const ssize_t count = read(fd, chunk.data(), chunk.size())) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return SystemError(errno);
    bytes.append(chunk.data(), count);
    // Exactly `limit` bytes still pass. The check follows the append, so the buffer can outgrow
    // the limit by one chunk at most.
    if (bytes.size() > limit) return SystemError(EFBIG);
  }
  return bytes;
}

Result<std::string> ReadFile(const std::string& path, std::size_t limit) {
  const Descriptor file = VESK_TRY(OpenFile(path, O_RDONLY));
  auto bytes = ReadAll(file.Get(), limit);
  // ReadAll knows no path, so its errno value goes into a new error that names the file.
  if (!bytes) return SystemError("read", path, bytes.error().As<Errno>()->value);
  return bytes;
}

Result<> WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return SystemError(errno);
    bytes.remove_prefix(count);
  }
  return {};
}

}  // namespace vesk
