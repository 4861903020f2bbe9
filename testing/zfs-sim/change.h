#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "testing/zfs-sim/types.h"

namespace zfs_sim {

/// One step in the history of the pools. The same steps always lead to the same pools.
struct Change {
  enum class Kind : std::uint8_t {
    kCreate,        ///< `number`: the time. A name without "/" makes a pool.
    kCreateVolume,  ///< `number`: the time.
    kSnapshot,      ///< `number`: the time.
    kClone,         ///< `number`: the time; `text`: the origin.
    kPromote,
    kDestroy,
    kSet,
    kReceive,
    kInherit,  ///< `text`: the property.
    kSetPool,
    kSetCreation,  ///< `number`: the time.
    kMount,        ///< `text`: the directory; `number`: whether files are bound there.
    kUnmount,
    kHold,  ///< `number`: whether to hold or to release.
  };

  Kind kind{};
  std::string name;
  std::string text;
  std::int64_t number = 0;
  Properties properties;
};

std::string encode(const Change& change);

/// Takes the first change off `bytes`.
Change decode(std::string_view& bytes);

}  // namespace zfs_sim
