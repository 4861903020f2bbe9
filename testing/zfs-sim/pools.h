#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "testing/zfs-sim/change.h"
#include "testing/zfs-sim/dataset.h"

namespace zfs_sim {

struct Pool {
  std::uint64_t capacity = 10;
  std::string altroot;
  bool faulted = false;
};

struct Mount {
  std::string dataset;
  std::string directory;
  bool with_files = false;
};

/// The state of all pools, and ZFS's rules for changing it.
class Pools {
 public:
  /// Changes all that is asked, or throws a Refusal and changes nothing.
  void apply(const Change& change);

  const std::map<std::string, Pool>& pools() const { return pools_; }
  const std::unordered_map<std::string, Dataset>& datasets() const { return datasets_; }
  const std::vector<Mount>& mounts() const { return mounts_; }

  /// These refuse a name that does not exist.
  const Pool& pool(const std::string& name) const;
  const Dataset& dataset(const std::string& name) const;

  /// Null unless the dataset is mounted.
  const Mount* mount_of(const std::string& name) const;

  Property get(const std::string& name, const std::string& property) const;

  /// Throws the Refusal that applying a change to make a dataset would, and changes nothing.
  void check_new(const Change& change, Dataset::Type type) const;

 private:
  Dataset& edit(const std::string& name) { return const_cast<Dataset&>(dataset(name)); }
  Dataset& add(const Change& change, Dataset::Type type);
  void clone(const Change& change);
  void promote(Dataset& clone);
  void move_snapshot(Dataset& snapshot, Dataset& to);
  void destroy(Dataset& doomed);
  void set(Dataset& target, const Properties& properties, bool received);
  void set_pool(const Change& change);
  void mount(const Change& change);

  std::map<std::string, Pool> pools_;
  std::unordered_map<std::string, Dataset> datasets_;
  std::vector<Mount> mounts_;
  std::uint64_t txg_ = 0;
};

}  // namespace zfs_sim
