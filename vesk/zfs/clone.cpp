/*
 * Clones a snapshot, and on request its namesakes on the datasets below, to a new root named with
 * a suffix. Clone checks its input against the cache, then walks the source tree from the top down
 * inside a nested transaction. Each step works out the target name and the properties from the
 * snapshot's record, asks ZFS for the clone and passes the new handle to adopt.
 */
#include "vesk/log/log.h"
#include "vesk/zfs/write_properties.h"
#include "vesk/zfs/zfs.h"

namespace vesk::zfs {
namespace {

libzfs::NativeProperties nativePropertiesFor(const Dataset& snapshot) {
  libzfs::NativeProperties properties;
  // An inherited mountpoint isn't copied, so the clone takes one from its new parent.
  if (snapshot.sources.Mountpoint == Source::kLocal) {
    properties[libzfs::Prop::kMountpoint] = snapshot.Mountpoint;
  }
  // The clone must not mount itself over the dataset that it was made from.
  if (snapshot.CanMount == "on") {
    properties[libzfs::Prop::kCanMount] = "noauto";
  } else if (snapshot.sources.CanMount == Source::kLocal) {
    properties[libzfs::Prop::kCanMount] = snapshot.CanMount;
  }
  return properties;
}

/// The flags that a system's dataset had, as it had them itself when the snapshot was taken.
libzfs::UserProperties userPropertiesFor(const Dataset& snapshot) {
  libzfs::UserProperties properties;
  for (const char* name : {kBootfsProp, kLastBootedKernelProp}) {
    const auto& property = stringToProp(name);
    // An inherited flag is left for the clone to inherit in its new place.
    if (snapshot.sources.*property.source != Source::kLocal) continue;
    properties[name] = property.get(snapshot);
  }
  return properties;
}

Result<libzfs::Handle> cloneOnZfs(libzfs::Interface& libzfs, const Dataset& snapshot,
                                  const std::string& target, const libzfs::UserProperties& user) {
  const auto origin = VESK_TRY(libzfs.DatasetOpen(snapshot.Name));
  return origin->Clone(target, nativePropertiesFor(snapshot), user);
}

}  // namespace

/// What stays the same throughout one call of Clone.
struct Transaction::Cloning {
  std::string_view snapshot;
  std::string_view source_root;
  std::string new_root;
  SkipExisting skipExisting;
  Recursive recursive;
  const libzfs::UserProperties& root_user;
};

Result<> Transaction::Clone(const std::string& name, const std::string& suffix,
                            SkipExisting skipExisting, Recursive recursive,
                            const libzfs::UserProperties& root_user) {
  VESK_TRY(checkValid());
  log::Debugf(ctx_, "ZFS: trying to clone %q", name);
  if (suffix.empty()) return Fail("no suffix was provided for cloning");
  const auto& tree = zfs_.tree_;
  const auto record = VESK_TRY(Wrap(tree.findDatasetByName(name), "cannot find %q: %v", name));
  if (!record->IsSnapshot) return Fail("%q isn't a snapshot", name);

  const auto [root, snapshot] = splitSnapshotName(name);
  const auto dataset =
      VESK_TRY(Wrap(tree.findDatasetByName(root), "cannot find parent for %q: %v", name));
  // Checked before the first clone is made, so a broken hierarchy is refused with nothing changed.
  if (recursive == Recursive::kYes) {
    VESK_TRY(Wrap(tree.checkSnapshotHierarchyIntegrity(*dataset, snapshot),
                  "integrity check failed: %v"));
  }
  const Cloning cloning{.snapshot = snapshot,
                        .source_root = root,
                        .new_root = CloneName(root, suffix),
                        .skipExisting = skipExisting,
                        .recursive = recursive,
                        .root_user = root_user};
  return nestedTransaction([&] { return cloneRecursive(*dataset, *record, cloning); });
}

Result<> Transaction::cloneRecursive(const Dataset& dataset, const Dataset& snapshot,
                                     const Cloning& cloning) {
  // Asked again for each dataset, so that a long recursive clone stops soon after the caller has
  // gone.
  VESK_TRY(checkCancelled());
  // Swaps the root and keeps the rest: with source_root "p/os_a" and new_root "p/os_b",
  // "p/os_a/var" becomes "p/os_b/var". For the root itself the rest is empty.
  const auto target = cloning.new_root + dataset.Name.substr(cloning.source_root.size());
  log::Debugf(ctx_, Untranslated("Trying to clone %q to %q"), snapshot.Name, target);
  auto user = userPropertiesFor(snapshot);
  // The caller's properties go to the new root only. insert doesn't replace a key, so a flag
  // copied from the snapshot stays.
  if (target == cloning.new_root) user.insert(cloning.root_user.begin(), cloning.root_user.end());
  // The parent comes first, as ZFS can't create a clone below a dataset that doesn't exist.
  VESK_TRY(cloneDataset(snapshot, target, cloning.skipExisting, std::move(user)));
  if (cloning.recursive == Recursive::kNo) return {};

  for (const auto& child : dataset.filesystems) {
    // A child without this snapshot is passed over together with all that lies below it.
    if (const auto below = zfs_.tree_.findSnapshot(*child, cloning.snapshot)) {
      VESK_TRY(Wrap(cloneRecursive(*child, *below, cloning), Untranslated("couldn't clone %q: %v"),
                    below->Name));
    }
  }
  return {};
}

Result<> Transaction::cloneDataset(const Dataset& snapshot, const std::string& target,
                                   SkipExisting skipExisting, libzfs::UserProperties user) {
  log::Debugf(ctx_, "Trying to clone %q", snapshot.Name);
  // With its properties in the same request, a clone is never seen without them.
  const auto handle = cloneOnZfs(*zfs_.libzfs_, snapshot, target, user);
  if (!handle) {
    // With kYes, a failed request counts as done if the cache already knows the target. That
    // dataset stays as it is, and a recursive walk goes on to the children.
    if (skipExisting == SkipExisting::kYes && zfs_.tree_.find(target)) return {};
    return Wrap(handle.error(), "couldn't clone %q to %q: ", snapshot.Name, target);
  }
  VESK_TRY(adopt(**handle));
  return {};
}

}  // namespace vesk::zfs
