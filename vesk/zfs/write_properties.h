#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vesk/base/result.h"
#include "vesk/zfs/dataset.h"
#include "vesk/zfs/libzfs/interface.h"

namespace vesk::zfs {

/// A property that can be set: how ZFS stores it, and where the cache holds it.
struct Settable {
  std::string_view name;
  std::optional<libzfs::Prop> native;
  const char* user_name;  ///< Where it is not native, which on a snapshot it never is.
  Source datasetSources::* source;
  std::string (*get)(const DatasetProp&);
  void (*set)(DatasetProp&, const std::string&);

  bool isNativeOn(const Dataset& dataset) const { return native && !dataset.IsSnapshot; }
};

/// A name that names.h does not have is a fatal error.
const Settable& stringToProp(std::string_view name);

/// "value:source", as a snapshot stores its properties.
std::string recordedForm(std::string_view value, Source source);

/// Writes a local value to ZFS through `handle`, then to the record and to those below it that
/// inherit it. A last-used stamp must be a number, and the record takes it as ZFS reads it back.
Result<> setProperty(libzfs::Interface& libzfs, Dataset& dataset, libzfs::DZFSInterface& handle,
                     const Settable& property, const std::string& value);

/// A property as it is before a write, both in ZFS and in the cache.
struct SavedProperty {
  const Settable& property;
  libzfs::Property stored;
  std::string value;
  Source source;
};

Result<SavedProperty> saveProperty(const Dataset& dataset, const libzfs::DZFSInterface& handle,
                                   const Settable& property);

/// Puts back value and source; but canmount, which ZFS cannot unset, stays local once written.
Result<> restoreProperty(libzfs::Interface& libzfs, Dataset& dataset, libzfs::DZFSInterface& handle,
                         const SavedProperty& saved);

}  // namespace vesk::zfs
