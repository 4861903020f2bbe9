#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vesk/base/context.h"
#include "vesk/base/result.h"
#include "vesk/zfs/libzfs/interface.h"
#include "vesk/zfs/tree.h"

namespace vesk::zfs {

/// Unix seconds, where the empty text is 0.
Result<std::int64_t> parseLastUsed(std::string_view text);

/// A record of an opened dataset, with no properties yet.
Record newRecord(const libzfs::DZFSInterface& handle);

/// Reads a dataset's properties into its record, which a failure leaves as it was. A user property
/// that cannot be read is logged, and counts as unset.
///
/// A user dataset that has its tags only in the legacy property gets them copied to the current
/// one.
Result<> refreshProperties(const Context& ctx, Dataset& dataset, libzfs::DZFSInterface& handle);

/// Brings Mounted up to date at and below a filesystem, and lists what is mounted, parents first.
std::vector<std::string> refreshMounted(libzfs::Interface& libzfs, Dataset& dataset);

}  // namespace vesk::zfs
