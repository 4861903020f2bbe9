#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "testing/zfs-sim/types.h"

namespace zfs_sim {

/// A filesystem, a volume or a snapshot.
struct Dataset {
  enum class Type : std::uint8_t { kFilesystem, kVolume, kSnapshot };

  struct Value {
    std::string text;
    bool received = false;
  };

  /// A value as a dataset sees it, and the dataset that holds it.
  struct Effective {
    const Value* value;
    const Dataset* holder;
  };

  /// By a hash of the child's own name, which is also the cursor of a listing.
  using Children = std::map<std::uint64_t, Dataset*>;

  std::string name;
  Type type{};
  std::uint64_t txg = 0;  ///< Grows with every dataset made.
  std::int64_t creation = 0;
  std::map<std::string, Value> own;

  Dataset* parent = nullptr;
  Children children;
  Children snapshots;
  Dataset* origin = nullptr;
  std::set<Dataset*> clones;
  bool held = false;

  bool is_snapshot() const { return type == Type::kSnapshot; }

  /// Where the dataset is listed among its parent's children or snapshots.
  std::uint64_t hash() const;

  /// The properties that are set on it, and those that it inherits.
  std::map<std::string_view, Effective> effective() const;

  /// As `zfs get` shows a property. "mounted" and the alternate root are the pools' to add.
  Property get(const std::string& property) const;
};

std::string pool_of(std::string_view name);

/// Empty for the root dataset of a pool.
std::string parent_of(std::string_view name);

/// These throw the Refusal of a name or a value that ZFS does not take.
void check_name(const std::string& name, Dataset::Type type);
void check_properties(const Properties& properties, Dataset::Type type);

}  // namespace zfs_sim
