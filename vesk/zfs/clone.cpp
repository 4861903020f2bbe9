#include "vesk/log/log.h"
#include "vesk/zfs/write_properties.h"
#include "vesk/zfs/zfs.h"

namespace vesk::zfs {
namespace {

libzfs::NativeProperties nativePropertiesFor(const Dataset& snapshot) {
  libzfs::NativeProperties properties;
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

Result<libzfs::Handle> cloneOnZfs(libzfs::Interface& libzfs, const Dataset& snapshot,
                                  const std::string& target) {
  const auto origin = VESK_TRY(libzfs.DatasetOpen(snapshot.Name));
  return origin->Clone(target, nativePropertiesFor(snapshot));
}

}  // namespace

/// What stays the same throughout one call of Clone.
struct Transaction::Cloning {
  std::string_view snapshot;
  std::string_view source_root;
  std::string new_root;
  SkipExisting skipExisting;
  Recursive recursive;
};

Result<> Transaction::Clone(const std::string& name, const std::string& suffix,
                            SkipExisting skipExisting, Recursive recursive) {
  VESK_TRY(checkValid());
  log::Debugf(ctx_, "ZFS: trying to clone %q", name);
  if (suffix.empty()) return Fail("no suffix was provided for cloning");
  const auto& tree = zfs_.tree_;
  const auto record = VESK_TRY(Wrap(tree.findDatasetByName(name), "cannot find %q: %v", name));
  if (!record->IsSnapshot) return Fail("%q isn't a snapshot", name);

  const auto [root, snapshot] = splitSnapshotName(name);
  const auto dataset =
      VESK_TRY(Wrap(tree.findDatasetByName(root), "cannot find parent for %q: %v", name));
  if (recursive == Recursive::kYes) {
    VESK_TRY(Wrap(tree.checkSnapshotHierarchyIntegrity(*dataset, snapshot),
                  "integrity check failed: %v"));
  }
  const Cloning cloning{snapshot, root, CloneName(root, suffix), skipExisting, recursive};
  return nestedTransaction([&] { return cloneRecursive(*dataset, *record, cloning); });
}

Result<> Transaction::cloneRecursive(const Dataset& dataset, const Dataset& snapshot,
                                     const Cloning& cloning) {
  VESK_TRY(checkCancelled());
  const auto target = cloning.new_root + dataset.Name.substr(cloning.source_root.size());
  log::Debugf(ctx_, Untranslated("Trying to clone %q to %q"), snapshot.Name, target);
  VESK_TRY(cloneDataset(snapshot, target, cloning.skipExisting));
  if (cloning.recursive == Recursive::kNo) return {};

  for (const auto& child : dataset.filesystems) {
    if (const auto below = zfs_.tree_.findSnapshot(*child, cloning.snapshot)) {
      VESK_TRY(Wrap(cloneRecursive(*child, *below, cloning), Untranslated("couldn't clone %q: %v"),
                    below->Name));
    }
  }
  return {};
}

Result<> Transaction::cloneDataset(const Dataset& snapshot, const std::string& target,
                                   SkipExisting skipExisting) {
  log::Debugf(ctx_, "Trying to clone %q", snapshot.Name);
  const auto handle = cloneOnZfs(*zfs_.libzfs_, snapshot, target);
  if (!handle) {
    if (skipExisting == SkipExisting::kYes && zfs_.tree_.find(target)) return {};
    return Wrap(handle.error(), "couldn't clone %q to %q: ", snapshot.Name, target);
  }
  const auto clone = VESK_TRY(adopt(**handle));

  for (const char* name : {kBootfsProp, kLastBootedKernelProp}) {
    const auto& property = stringToProp(name);
    if (snapshot.sources.*property.source != Source::kLocal) continue;
    const auto value = property.get(snapshot);
    VESK_TRY(Wrap(setProperty(*zfs_.libzfs_, *clone, **handle, property, value),
                  "couldn't set user property %q to %q for %v: ", name, value, target));
  }
  return {};
}

}  // namespace vesk::zfs
