#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vesk/base/result.h"
#include "vesk/zfs/dataset.h"

namespace vesk::zfs {

using Record = std::shared_ptr<Dataset>;

/// The cached records, linked to their parents and indexed by name and by origin. It knows nothing
/// of ZFS. A record's name and origin are changed only here, which keeps the indexes true.
class Tree {
 public:
  Tree();

  /// Stands for no dataset. Its children are the root datasets of the pools.
  Dataset& root() const { return *root_; }
  std::size_t size() const { return allDatasets_.size(); }

  /// The record of that name, or null.
  Record find(std::string_view name) const;

  /// The same as a Result, where "." names the root.
  Result<Record> findDatasetByName(std::string_view name) const;

  /// The snapshot of that name on a filesystem, or null.
  Record findSnapshot(const Dataset& dataset, std::string_view snapshot) const;

  /// The clones of a snapshot, in name order.
  std::vector<Record> clonesOf(const std::string& snapshot) const;

  /// Once a filesystem at or below `dataset` lacks the snapshot, none below that one may have it.
  Result<> checkSnapshotHierarchyIntegrity(const Dataset& dataset, std::string_view snapshot,
                                           bool parent_has_it = true) const;

  /// Makes a record the last child of `parent`, in place of any other record of its name.
  void add(const Record& record, Dataset& parent);

  /// The same under the parent that its name gives. If that is not cached it is an error, and the
  /// record can be reached by its name alone.
  Result<> add(const Record& record);

  /// Takes a record out, with all below it.
  void remove(Record record);

  /// Follows a promotion of `promoted`, a clone of the snapshot `base` of `former`.
  void inverseOrigin(Dataset& former, Dataset& promoted, const Dataset& base);

 private:
  void enter(const Record& record);
  void setOrigin(Dataset& clone, std::string origin);
  void moveSnapshot(const Record& snapshot, Dataset& to);

  Record root_;
  /// A key points into its record's name.
  std::unordered_map<std::string_view, Record> allDatasets_;
  /// The names of an origin and of its clone.
  std::set<std::pair<std::string, std::string>> clones_;
};

}  // namespace vesk::zfs
