#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "vesk/base/result.h"

namespace vesk {

/// Owns a file descriptor. False when it holds none.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  ~Descriptor();

  explicit operator bool() const { return fd_ >= 0; }
  int Get() const { return fd_; }

  /// Hands the descriptor over to the caller.
  [[nodiscard]] int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

/// open(2), always with O_CLOEXEC.
Result<Descriptor> OpenFile(const std::string& path, int flags, mode_t mode = 0);

inline constexpr std::size_t kDefaultReadLimit = std::size_t{16} << 20;

/// Reads to the end. More than `limit` bytes is an error.
Result<std::string> ReadAll(int fd, std::size_t limit = kDefaultReadLimit);
Result<std::string> ReadFile(const std::string& path, std::size_t limit = kDefaultReadLimit);

Result<> WriteAll(int fd, std::string_view bytes);

}  // namespace vesk
