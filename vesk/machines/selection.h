#pragma once

#include <cstdint>
#include <vector>

#include "vesk/base/context.h"
#include "vesk/machines/state.h"

namespace vesk::machines {

struct StateWithKeep {
  const State* state;
  bool keep;  ///< A keep rule protects it.
};

/// Chooses what goes from a bucket that has room for `samples` states. `states` comes newest first,
/// and the result keeps that order.
///
/// Protected states stay. The room that they leave is filled so that the mean time of all that stay
/// is closest to the middle between the oldest and the newest state, newer ones winning a tie.
/// Where there are too many choices to try them all, the one made is close to the best, and always
/// the same.
std::vector<const State*> selectStatesToRemove(const Context& ctx, std::int64_t samples,
                                               const std::vector<StateWithKeep>& states);

}  // namespace vesk::machines
