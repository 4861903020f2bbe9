#pragma once

#include <cstdint>
#include <string>

namespace upgrader::common {

/// A file system that is short of space.
struct SpaceNeededInfo {
  std::string path;          ///< How the user knows it: the shortest checked path on it.
  std::uint64_t free = 0;    ///< Bytes that it had free.
  std::uint64_t needed = 0;  ///< Bytes that are missing.

  std::uint64_t total_needed() const { return free + needed; }
  bool operator==(const SpaceNeededInfo&) const = default;
};

}  // namespace upgrader::common
