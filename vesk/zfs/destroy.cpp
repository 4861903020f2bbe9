/*
 * Destroys datasets for good, outside any transaction. Destroy looks the name up in the cache,
 * asks ZFS about clones, then removes a filesystem with its children, or a snapshot with its
 * namesakes below. DestroySnapshot removes a single snapshot. Both end in destroyOne, which
 * changes ZFS first and the cache second.
 */
#include "vesk/log/log.h"
#include "vesk/zfs/zfs.h"

namespace vesk::zfs {
namespace {

/// What somebody else has destroyed since the scan has none.
Result<std::vector<std::string>> clonesOnZfs(libzfs::Interface& libzfs, const std::string& name) {
  const auto handle = libzfs.DatasetOpen(name);
  if (handle) return (*handle)->Clones();
  if (handle.error().Is<libzfs::NotFound>()) return {};
  return handle.error();
}

/// Succeeds if somebody else has done it since the scan.
Result<> destroyOnZfs(libzfs::Interface& libzfs, const std::string& name) {
  const auto handle = libzfs.DatasetOpen(name);
  if (handle) return (*handle)->Destroy();
  if (handle.error().Is<libzfs::NotFound>()) return {};
  return handle.error();
}

/// A log line that is put together only if somebody will see it.
struct MissingSnapshot {
  const Tree& tree;
  const Dataset& dataset;
  std::string_view snapshot;

  std::string String() const {
    const auto name = Sprintf("%s@%s", dataset.Name, snapshot);
    return Wrap(tree.findDatasetByName(name).error(), "no existing snapshot %q: ", name).Message();
  }
};

}  // namespace

Result<> NoTransaction::Destroy(const std::string& name) {
  log::Debugf(ctx_, "ZFS: request destruction of %q", name);
  const auto& tree = zfs_.tree_;
  const auto record =
      VESK_TRY(Wrap(tree.findDatasetByName(name), "can't get dataset to destroy %q: ", name));
  VESK_TRY(Wrap(checkNoClone(*record), "couldn't destroy %q due to clones: %v", name));

  // For a filesystem the snapshot part is empty, and start is the dataset itself. For "p/a@s" the
  // walk starts at p/a and looks for "s" on each level.
  const auto [dataset, snapshot] = splitSnapshotName(name);
  const auto start =
      VESK_TRY(Wrap(tree.findDatasetByName(dataset), "cannot find parent for %q: %v", name));
  if (record->HasSnapshotInHierarchy()) {
    return Fail("couldn't destroy %q: it's a filesystem dataset which has snapshots", name);
  }
  return Wrap(destroyRecursive(start, snapshot), "couldn't destroy %q and its children: %v", name);
}

// Unlike Destroy, leaves snapshots of the same name on the datasets below.
Result<> NoTransaction::DestroySnapshot(const std::string& name) {
  log::Debugf(ctx_, "ZFS: request destruction of %q", name);
  const auto record =
      VESK_TRY(Wrap(zfs_.tree_.findDatasetByName(name), "can't get dataset to destroy %q: ", name));
  if (!record->IsSnapshot) return Fail("couldn't destroy %q: it isn't a snapshot", name);
  VESK_TRY(Wrap(checkNoClone(*record), "couldn't destroy %q due to clones: %v", name));
  return destroyOne(record);
}

Result<> NoTransaction::checkNoClone(const Dataset& dataset) const {
  // Asks ZFS and not the cache, which may not know a clone made since the scan.
  const auto clones = clonesOnZfs(*zfs_.libzfs_, dataset.Name);
  if (!clones) return Fail("couldn't scan %q for clones", dataset.Name);
  if (!clones->empty()) {
    return Fail("%q has some clones (%v) when it shouldn't", dataset.Name, *clones);
  }
  for (const auto& child : dataset.filesystems) VESK_TRY(checkNoClone(*child));
  return {};
}

Result<> NoTransaction::destroyRecursive(const Record& record, std::string_view snapshot) {
  log::Debugf(ctx_, "ZFS: trying to destroy recursively %s@%s", record->Name, snapshot);
  // A copy, because destroying a child takes it out of the record's own list during the loop.
  const auto children = record->filesystems;
  for (const auto& child : children) {
    VESK_TRY(Wrap(destroyRecursive(child, snapshot),
                  "stop destroying dataset on %q, cannot destroy child: %v", record->Name));
  }
  // The children are gone from the cache by now, which destroyOne requires.
  if (snapshot.empty()) return destroyOne(record);

  if (const auto own = zfs_.tree_.findSnapshot(*record, snapshot)) return destroyOne(own);
  // A level without this snapshot is no error, as a child may be newer than the snapshot.
  log::Debugf(ctx_, Untranslated("%v"), MissingSnapshot{zfs_.tree_, *record, snapshot});
  return {};
}

Result<> NoTransaction::destroyOne(const Record& record) {
  const auto& name = record->Name;
  log::Debugf(ctx_, "ZFS: trying to destroy %q", name);
  // Refused from the cache, before ZFS is asked.
  if (!record->filesystems.empty() || !record->snapshots.empty()) {
    return Fail(Untranslated("can't destroy %q as it has children"), name);
  }
  VESK_TRY(Wrap(destroyOnZfs(*zfs_.libzfs_, name), "cannot destroy dataset %q: %v", name));
  // Reached only once ZFS has succeeded, so a failed destruction keeps its record.
  zfs_.tree_.remove(record);
  return {};
}

}  // namespace vesk::zfs
