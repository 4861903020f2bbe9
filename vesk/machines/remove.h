#pragma once

#include <string_view>

#include "vesk/base/result.h"
#include "vesk/machines/state.h"
#include "vesk/zfs/zfs.h"

namespace vesk::machines {

/// Unlinks the state's users and destroys its datasets. With a `linked_id`, it only unlinks this
/// user state from that system state.
///
/// The caller has made sure that the state is not in use, and rebuilds the model afterwards.
Result<> remove(const Context& ctx, zfs::Zfs& z, const State& state,
                std::string_view linked_id = {});

}  // namespace vesk::machines
