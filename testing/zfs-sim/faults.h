#pragma once

#include <string_view>

#include "testing/zfs-sim/types.h"

namespace zfs_sim {

/// Counts a request of libzfs and lets it meet the test's fault, which may keep it waiting or throw
/// its Refusal. The caller must not hold a Store.
void admit(Request kind, std::string_view name);

}  // namespace zfs_sim
