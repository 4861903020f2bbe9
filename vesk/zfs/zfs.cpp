/*
 * Scans the imported pools through libzfs into a tree of records and answers queries from it. A
 * refresh walks each pool depth first, filling a fresh tree that replaces the cached one only once
 * the whole walk has succeeded. Free space is the exception, read from the pool on each call.
 */
#include "vesk/zfs/zfs.h"

#include "vesk/base/text.h"
#include "vesk/log/log.h"
#include "vesk/zfs/libzfs/adapter.h"
#include "vesk/zfs/read_properties.h"

namespace vesk::zfs {
namespace {

/// Scans a dataset and all below it into the children of `parent`.
Result<> newDatasetTree(const Context& ctx, libzfs::DZFSInterface& handle, Dataset& parent,
                        Tree& tree) {
  // Other types, such as volumes, are skipped before their children are visited, so their
  // snapshots stay out of the cache too.
  if (handle.Type() != libzfs::DatasetType::kFilesystem && !handle.IsSnapshot()) return {};
  const auto record = newRecord(handle);
  log::Debugf(ctx, "New dataset found: %q", record->Name);

  // Children go first. Reading a parent may migrate its tags, and a child that inherited those
  // would never have its own migrated.
  VESK_TRY(handle.Children(
      [&](libzfs::DZFSInterface& child) { return newDatasetTree(ctx, child, *record, tree); }));
  record->filesystems.reverse();
  record->snapshots.reverse();

  // A failure here costs only a warning and the record is still added, whereas an error from a
  // child ends the whole scan.
  if (const auto refreshed = refreshProperties(ctx, *record, handle); !refreshed) {
    log::Warningf(ctx, "couldn't refresh properties of %q: %v", record->Name, refreshed.error());
  }
  tree.add(record, parent);
  return {};
}

void collectChildren(const Dataset& parent, std::vector<DatasetRef>& datasets) {
  for (const auto& child : parent.filesystems) {
    datasets.push_back(child);
    collectChildren(*child, datasets);
  }
  // Snapshots follow all filesystems below the parent: a, a/b, a/b@s, a@s.
  datasets.insert(datasets.end(), parent.snapshots.begin(), parent.snapshots.end());
}

}  // namespace

Result<Zfs> Zfs::New(const Context& ctx, Options options) {
  log::Debugf(ctx, "ZFS: new scan");
  Zfs zfs(options.libzfs ? std::move(options.libzfs) : std::make_shared<libzfs::Adapter>());
  VESK_TRY(zfs.Refresh(ctx));
  return zfs;
}

Result<> Zfs::Refresh(const Context& ctx) {
  log::Debugf(ctx, "ZFS: refresh dataset list");
  Tree tree;
  const auto scan_pool = [&](libzfs::DZFSInterface& root) {
    return newDatasetTree(ctx, root, tree.root(), tree);
  };
  VESK_TRY(Wrap(libzfs_->DatasetOpenAll(scan_pool), "can't list datasets: %v"));
  // The root has no handle of its own, so its list is reversed here rather than in newDatasetTree.
  tree.root().filesystems.reverse();
  tree_ = std::move(tree);
  return {};
}

void Zfs::RefreshMounted() {
  for (const auto& pool : tree_.root().filesystems) refreshMounted(*libzfs_, *pool);
}

std::vector<DatasetRef> Zfs::Datasets() const {
  std::vector<DatasetRef> datasets;
  datasets.reserve(tree_.size());
  collectChildren(tree_.root(), datasets);
  return datasets;
}

Result<int> Zfs::GetPoolFreeSpace(const std::string& pool) const {
  const auto capacity =
      VESK_TRY(Wrap(libzfs_->PoolOpen(pool), "Couldn't open pool %s: %v", pool)).capacity;
  // Capacity is the percentage used, so "37" gives 63.
  return 100 - VESK_TRY(Wrap(ParseInteger<int>(capacity), "Invalid capacity %q on pool %q: %v",
                             capacity, pool));
}

}  // namespace vesk::zfs
