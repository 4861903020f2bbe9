#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zfs_sim {

/// "mountpoint", "canmount" and user properties.
using Properties = std::map<std::string, std::string>;

struct Property {
  std::string value = "-";
  /// "local", "default", "received", "inherited from NAME" or "-".
  std::string source = "-";

  bool operator==(const Property&) const = default;
};

/// What libzfs asks of the kernel.
enum class Request : std::uint8_t {
  kPool,  ///< The list of pools, or the state or properties of one.
  kStats,
  kList,
  kSet,  ///< Set or inherit a property.
  kCreate,
  kSnapshot,
  kClone,
  kPromote,
  kDestroy,
  kMount,
  kUnmount,
};

inline constexpr std::array<std::string_view, 11> kRequestNames = {
    "pool",  "stats",   "list",    "set",   "create", "snapshot",
    "clone", "promote", "destroy", "mount", "unmount"};

/// Picks the request that meets a fault: the `nth` from now of those that match.
struct Trigger {
  std::uint64_t nth = 1;
  std::optional<Request> kind;
  std::string name;        ///< The dataset, snapshot or pool that the request is about.
  bool and_later = false;  ///< Every match after the nth meets the fault too.
};

/// ZFS says no, with the error number that its kernel side gives.
class Refusal : public std::system_error {
 public:
  Refusal(int error, const std::string& subject)
      : std::system_error(error, std::generic_category(), subject) {}
};

}  // namespace zfs_sim
