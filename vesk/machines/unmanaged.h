#pragma once

#include <functional>
#include <set>
#include <string>

#include "vesk/base/result.h"
#include "vesk/machines/model.h"
#include "vesk/zfs/zfs.h"

namespace vesk::machines {

/// Destroys the homes that were once tagged and that no machine has any more, with their snapshots,
/// unless that would take something else or one of the `spared` snapshots. A home stays while it is
/// mounted, or tagged for a system that may still exist.
///
/// `rescan` renews `model` after each home. Only its failure is returned; others are logged.
Result<> collectUnmanagedUserDatasets(const Context& ctx, zfs::Zfs& z, const Model& model,
                                      const std::set<std::string>& spared,
                                      const std::function<Result<>()>& rescan);

}  // namespace vesk::machines
