#include "vesk/log/log.h"
#include "vesk/zfs/write_properties.h"
#include "vesk/zfs/zfs.h"

namespace vesk::zfs {
namespace {

/// Brings Mounted up to date at and below `dataset`, and lists what is mounted, parents first.
void refreshMounted(libzfs::Interface& libzfs, Dataset& dataset,
                    std::vector<std::string>& mounted) {
  dataset.Mounted = libzfs.IsMounted(dataset.Name);
  if (dataset.Mounted) mounted.push_back(dataset.Name);
  for (const auto& child : dataset.filesystems) refreshMounted(libzfs, *child, mounted);
}

/// The same, if writing this property can make the library mount or unmount anything.
std::vector<std::string> refreshMounted(libzfs::Interface& libzfs, Dataset& dataset,
                                        const Settable& property) {
  std::vector<std::string> mounted;
  if (property.isNativeOn(dataset)) refreshMounted(libzfs, dataset, mounted);
  return mounted;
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
              const std::vector<std::string>& wereMounted) {
  const auto restore = [&]() -> Result<> {
    const auto handle = VESK_TRY(libzfs.DatasetOpen(dataset.Name));
    return restoreProperty(dataset, *handle, saved);
  };
  auto result = restore();
  // If it was only the remounting that failed, a second look finds the value back, and caches it.
  if (!result && saved.property.isNativeOn(dataset)) result = restore();
  if (result) result = remount(libzfs, wereMounted);
  refreshMounted(libzfs, dataset, saved.property);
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
  const auto mounted = refreshMounted(libzfs, dataset, property);

  // The undo comes before the write, which can fail with the value set or the dataset unmounted.
  registerRevert([this, name = dataset.Name, saved, mounted]() -> Result<> {
    const auto record = VESK_TRY(zfs_.tree_.findDatasetByName(name));
    return undo(*zfs_.libzfs_, *record, saved, mounted);
  });
  VESK_TRY(setProperty(dataset, *handle, property, value));
  refreshMounted(libzfs, dataset, property);
  return {};
}

}  // namespace vesk::zfs
