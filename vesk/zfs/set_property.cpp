#include "vesk/log/log.h"
#include "vesk/zfs/read_properties.h"
#include "vesk/zfs/write_properties.h"
#include "vesk/zfs/zfs.h"

namespace vesk::zfs {
namespace {

/// Calls refreshMounted, if writing this property can make the library mount or unmount anything.
std::vector<std::string> refreshMountedFor(const Settable& property, libzfs::Interface& libzfs,
                                           Dataset& dataset) {
  if (!property.isNativeOn(dataset)) return {};
  return refreshMounted(libzfs, dataset);
}

Result<> remount(libzfs::Interface& libzfs, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (libzfs.IsMounted(name)) continue;
    const auto handle = VESK_TRY(libzfs.DatasetOpen(name));
    VESK_TRY(handle->Mount());
  }
  return {};
}

Result<> undo(libzfs::Interface& libzfs, Dataset& dataset, const SavedProperty& saved,
              const std::vector<std::string>& were_mounted) {
  const auto restore = [&]() -> Result<> {
    const auto handle = VESK_TRY(libzfs.DatasetOpen(dataset.Name));
    return restoreProperty(libzfs, dataset, *handle, saved);
  };
  auto result = restore();
  // The library reports a failure to remount even though it has written the value. A second
  // attempt then finds the value restored, and only brings the cache up to date.
  if (!result && saved.property.isNativeOn(dataset)) result = restore();
  if (result) result = remount(libzfs, were_mounted);
  refreshMountedFor(saved.property, libzfs, dataset);
  return result;
}

}  // namespace

Result<> Transaction::SetProperty(const std::string& name, const std::string& value,
                                  const std::string& dataset, Force force) {
  VESK_TRY(checkCancelled());
  log::Debugf(ctx_, "ZFS: trying to set %q=%q on %q", name, value, dataset);
  const auto record = VESK_TRY(Wrap(zfs_.tree_.findDatasetByName(dataset),
                                    "can't get dataset to change property on %q: ", dataset));
  const auto& property = stringToProp(name);
  if (const auto source = record->sources.*property.source;
      source == Source::kInherited && force == Force::kNo) {
    log::Debugf(ctx_, "ZFS: can't set property %q=%q for %q as not a local property (%q)", name,
                value, dataset, sourceName(source));
    return {};
  }
  return Wrap(nestedTransaction([&] { return writeProperty(*record, property, value); }),
              "can't set dataset property %q=%q for %q: ", name, value, dataset);
}

Result<> Transaction::writeProperty(Dataset& dataset, const Settable& property,
                                    const std::string& value) {
  auto& libzfs = *zfs_.libzfs_;
  const auto handle = VESK_TRY(libzfs.DatasetOpen(dataset.Name));
  const auto saved = VESK_TRY(saveProperty(dataset, *handle, property));
  const auto mounted = refreshMountedFor(property, libzfs, dataset);

  // Registered first, because a write can fail with the value set or the dataset unmounted.
  registerRevert([this, name = dataset.Name, saved, mounted]() -> Result<> {
    const auto record = VESK_TRY(zfs_.tree_.findDatasetByName(name));
    return undo(*zfs_.libzfs_, *record, saved, mounted);
  });
  VESK_TRY(setProperty(libzfs, dataset, *handle, property, value));
  refreshMountedFor(property, libzfs, dataset);
  return {};
}

}  // namespace vesk::zfs
