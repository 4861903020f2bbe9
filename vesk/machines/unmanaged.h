#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "vesk/base/result.h"
#include "vesk/machines/model.h"
#include "vesk/zfs/zfs.h"

namespace vesk::machines {

/// Destroys the homes that were once tagged and that no machine has any more, with their snapshots,
/// unless that would take something else, one of the `spared` snapshots or one that a person made.
/// A home stays while it is mounted, or tagged for a system that may still exist.
///
/// `rescan` renews `model` after each home, and its failure ends the collection. The datasets that
/// could not be destroyed are logged and returned.
Result<std::vector<std::string>> collectUnmanagedUserDatasets(
    const Context& ctx, zfs::Zfs& z, const Model& model, const std::set<std::string>& spared,
    const std::function<Result<>()>& rescan);

}  // namespace vesk::machines
