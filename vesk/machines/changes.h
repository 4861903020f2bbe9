#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vesk/base/result.h"
#include "vesk/zfs/zfs.h"

/// The changes to ZFS that several operations make. A property that a dataset inherits is left
/// alone.
namespace vesk::machines {

/// Runs `work` in a transaction, and undoes it if it fails or the context is cancelled.
Result<> inTransaction(const Context& ctx, zfs::Zfs& z,
                       const std::function<Result<>(zfs::Transaction&)>& work);

Result<> setLastUsed(zfs::Transaction& transaction, const std::string& dataset,
                     const std::string& stamp);

/// Writes the list `tags`, which has gained the system state `id`.
Result<> addTag(zfs::Transaction& transaction, const std::string& dataset, std::string_view id,
                const std::string& tags);

/// Takes the system state `id` out of the dataset's tags. False if it was not there.
Result<bool> removeTag(zfs::Transaction& transaction, const zfs::Dataset& dataset,
                       std::string_view id);

}  // namespace vesk::machines
