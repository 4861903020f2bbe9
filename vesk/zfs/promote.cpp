/*
 * Promotes a clone and the filesystems below it, in ZFS and in the cached tree alike. Promote
 * checks the request and opens a nested transaction, promoteRecursive walks down, and promoteOnce
 * makes each single change, for which a revert is registered.
 */
#include "vesk/log/log.h"
#include "vesk/zfs/zfs.h"

namespace vesk::zfs {
namespace {

// The handle is closed on return, so the library is not held while the cache is updated.
Result<> promoteOnZfs(libzfs::Interface& libzfs, const std::string& name) {
  const auto handle = VESK_TRY(libzfs.DatasetOpen(name));
  return handle->Promote();
}

}  // namespace

Result<> Transaction::Promote(const std::string& name) {
  VESK_TRY(checkValid());
  log::Debugf(ctx_, "ZFS: trying to promote %q", name);
  const auto& tree = zfs_.tree_;
  const auto record = VESK_TRY(Wrap(tree.findDatasetByName(name), "cannot find %q: %v", name));
  if (record->IsSnapshot) return Fail("can't promote %q: it's a snapshot", name);
  if (record->Origin.empty()) return {};

  const auto [origin, base] = splitSnapshotName(record->Origin);
  const auto former = VESK_TRY(Wrap(tree.findDatasetByName(origin), "cannot find %q: %v", origin));
  // Runs before the first promotion, so a failed check leaves nothing to revert.
  VESK_TRY(Wrap(tree.checkSnapshotHierarchyIntegrity(*former, base), "integrity check failed: %v"));
  return nestedTransaction([&] { return promoteRecursive(*record); });
}

Result<> Transaction::promoteRecursive(const Dataset& dataset) {
  log::Debugf(ctx_, "Trying to promote %q", dataset.Name);
  // A clone of a clone needs one promotion per link. The loop relies on inverseOrigin to update
  // the Origin of this same record.
  while (!dataset.Origin.empty()) {
    VESK_TRY(checkCancelled());
    const auto former = VESK_TRY(promoteOnce(dataset.Name));
    // One promotion is exactly undone by promoting the other dataset, once.
    registerRevert([this, former]() -> Result<> {
      VESK_TRY(Wrap(promoteOnce(former), "couldn't promote %q for cleanup: %v", former));
      return {};
    });
  }
  for (const auto& child : dataset.filesystems) VESK_TRY(promoteRecursive(*child));
  return {};
}

Result<std::string> Transaction::promoteOnce(const std::string& name) {
  // Whatever can fail comes before the promotion, so that the cache cannot be left behind it.
  auto& tree = zfs_.tree_;
  const auto clone = VESK_TRY(Wrap(tree.findDatasetByName(name), "cannot find %q: %v", name));
  const auto& origin = clone->Origin;
  const auto former = VESK_TRY(Wrap(tree.findDatasetByName(splitSnapshotName(origin).dataset),
                                    "cannot find %q: %v", origin));
  const auto base =
      VESK_TRY(Wrap(tree.findDatasetByName(origin), "cannot find base snapshot %q: %v", origin));

  VESK_TRY(Wrap(promoteOnZfs(*zfs_.libzfs_, name), "couldn't promote %q: ", name));
  tree.inverseOrigin(*former, *clone, *base);
  // The revert needs this name, since promoting that dataset turns the pair around again.
  return former->Name;
}

}  // namespace vesk::zfs
