#pragma once

#include <string_view>
#include <vector>

#include "vesk/machines/model.h"
#include "vesk/zfs/no_transaction.h"

namespace vesk::machines {

struct StateWithLinkedState {
  const State* state;
  /// Empty if the state is to be destroyed. Else it is a user state that only loses its link to the
  /// system state of this ID.
  std::string_view linkedStateID;
};

/// What has to go so that one state can, each thing once and before what it depends on.
struct StateToDeps {
  std::vector<StateWithLinkedState> stateDeps;  ///< The state itself is the last.
  DatasetList datasetDeps;                      ///< Those that belong to no state.
};

StateToDeps getDependencies(const zfs::NoTransaction& z, const Model& model, const State& state);

/// The distinct tags of the roots of the state's groups, in name order.
std::vector<std::string_view> tagsOf(const State& state);

}  // namespace vesk::machines
