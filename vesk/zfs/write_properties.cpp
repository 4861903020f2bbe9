#include "vesk/zfs/write_properties.h"

#include <algorithm>

#include "vesk/base/format.h"
#include "vesk/zfs/names.h"
#include "vesk/zfs/read_properties.h"

namespace vesk::zfs {
namespace {

using libzfs::Prop;

template <std::string DatasetProp::* kField>
constexpr Settable text(const char* name, const char* user_name, Source datasetSources::* source,
                        std::optional<Prop> native = {}) {
  return {name,
          native,
          user_name,
          source,
          [](const DatasetProp& d) { return d.*kField; },
          [](DatasetProp& d, const std::string& value) { d.*kField = value; }};
}

using D = DatasetProp;
using S = datasetSources;
constexpr Settable kSettable[] = {
    text<&D::CanMount>(kCanMountProp, kSnapshotCanMountProp, &S::CanMount, Prop::kCanMount),
    text<&D::CanMount>(kSnapshotCanMountProp, kSnapshotCanMountProp, &S::CanMount),
    text<&D::Mountpoint>(kMountpointProp, kSnapshotMountpointProp, &S::Mountpoint,
                         Prop::kMountpoint),
    text<&D::Mountpoint>(kSnapshotMountpointProp, kSnapshotMountpointProp, &S::Mountpoint),
    text<&D::BootfsDatasets>(kBootfsDatasetsProp, kBootfsDatasetsProp, &S::BootfsDatasets),
    text<&D::LastBootedKernel>(kLastBootedKernelProp, kLastBootedKernelProp, &S::LastBootedKernel),
    {kBootfsProp, std::nullopt, kBootfsProp, &S::BootFS,
     [](const D& d) { return std::string(d.BootFS ? "yes" : "no"); },
     [](D& d, const std::string& value) { d.BootFS = value == "yes"; }},
    {kLastUsedProp, std::nullopt, kLastUsedProp, &S::LastUsed,
     [](const D& d) { return std::to_string(d.LastUsed); },
     [](D& d, const std::string& value) { d.LastUsed = parseLastUsed(value).value_or(0); }},
};

/// "none" and "legacy" are inherited as they are.
std::string inheritedMountpoint(const Dataset& parent, const Dataset& child) {
  if (!parent.Mountpoint.starts_with('/')) return parent.Mountpoint;
  const auto own = child.Name.substr(parent.Name.size());
  return parent.Mountpoint == "/" ? own : parent.Mountpoint + own;
}

/// Does in the cache what ZFS does by itself: passes a value down to those who have none.
void cacheProperty(Dataset& dataset, const Settable& property, const std::string& value,
                   Source source) {
  if (dataset.IsSnapshot && property.name == kBootfsDatasetsProp) return;
  property.set(dataset, value);
  dataset.sources.*property.source = source;

  for (const auto& child : dataset.filesystems) {
    const auto child_source = child->sources.*property.source;
    const bool inherits =
        child_source == Source::kInherited || (child_source == Source::kNone && !property.native);
    if (!inherits) continue;
    const auto inherited =
        property.native == Prop::kMountpoint ? inheritedMountpoint(dataset, *child) : value;
    cacheProperty(*child, property, inherited,
                  source == Source::kNone ? Source::kNone : Source::kInherited);
  }
}

/// The stamp that ZFS holds after a write, or the one written when it cannot be read. It is read
/// through a handle of its own, since the library may have failed to bring the writer's up to date.
Result<std::string> readBackStamp(libzfs::Interface& libzfs, const Dataset& dataset,
                                  const std::string& written) {
  const auto handle = libzfs.DatasetOpen(dataset.Name);
  if (!handle) return written;
  const auto stored = (*handle)->GetUserProperty(kLastUsedProp);
  if (!stored) return written;
  // A snapshot holds "value:source", and only the value is a number.
  auto stamp =
      dataset.IsSnapshot ? stored->Value.substr(0, stored->Value.rfind(':')) : stored->Value;
  if (const auto seconds = parseLastUsed(stamp); !seconds) return seconds.error();
  return stamp;
}

Result<libzfs::Property> readStored(const Dataset& dataset, const libzfs::DZFSInterface& handle,
                                    const Settable& property) {
  if (property.isNativeOn(dataset)) return handle.GetProperty(*property.native);
  return handle.GetUserProperty(property.user_name);
}

}  // namespace

const Settable& stringToProp(std::string_view name) {
  const auto* property = std::ranges::find(kSettable, name, &Settable::name);
  if (property == std::end(kSettable)) Fatal(Sprintf("unsupported property %q", name));
  return *property;
}

std::string recordedForm(std::string_view value, Source source) {
  return Sprintf("%s:%s", value, sourceName(source));
}

Result<> setProperty(libzfs::Interface& libzfs, Dataset& dataset, libzfs::DZFSInterface& handle,
                     const Settable& property, const std::string& value) {
  if (property.isNativeOn(dataset)) {
    VESK_TRY(handle.SetProperty(*property.native, value));
    cacheProperty(dataset, property, value, Source::kLocal);
    return {};
  }
  const bool stamp = property.name == kLastUsedProp;
  if (stamp) {
    if (const auto seconds = parseLastUsed(value); !seconds) return seconds.error();
  }
  VESK_TRY(handle.SetUserProperty(
      property.user_name, dataset.IsSnapshot ? recordedForm(value, Source::kLocal) : value));
  // A stamp that does not read back as a number fails the call, though written: the caller's
  // transaction undoes it.
  const auto written = stamp ? VESK_TRY(readBackStamp(libzfs, dataset, value)) : value;
  cacheProperty(dataset, property, written, Source::kLocal);
  return {};
}

Result<SavedProperty> saveProperty(const Dataset& dataset, const libzfs::DZFSInterface& handle,
                                   const Settable& property) {
  auto stored = VESK_TRY(readStored(dataset, handle, property));
  return SavedProperty{property, std::move(stored), property.get(dataset),
                       dataset.sources.*property.source};
}

Result<> restoreProperty(libzfs::Interface& libzfs, Dataset& dataset, libzfs::DZFSInterface& handle,
                         const SavedProperty& saved) {
  const auto& property = saved.property;
  const bool native = property.isNativeOn(dataset);
  const bool was_local = saved.stored.Source == "local";

  if (VESK_TRY(readStored(dataset, handle, property)) != saved.stored) {
    if (native && (was_local || property.native == Prop::kCanMount)) {
      return setProperty(libzfs, dataset, handle, property, saved.value);
    }
    // What was unset is unset again: even empty tags mark a dataset as one that we may collect.
    VESK_TRY(was_local ? handle.SetUserProperty(property.user_name, saved.stored.Value)
                       : handle.InheritProperty(native ? kMountpointProp : property.user_name));
  }
  cacheProperty(dataset, property, saved.value, saved.source);
  return {};
}

}  // namespace vesk::zfs
