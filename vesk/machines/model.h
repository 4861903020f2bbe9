#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "vesk/base/context.h"
#include "vesk/base/result.h"
#include "vesk/machines/state.h"

namespace vesk::machines {

/// What the datasets mean: machines, their states and the links between them. Its shape is fixed
/// once it is built, while the properties in its records follow the cache. Moving it keeps every
/// pointer into it valid.
struct Model {
  Model() = default;
  Model(Model&&) = default;
  Model& operator=(Model&&) = default;

  std::string cmdline;
  ByName<Machine> all;

  /// The machine and the state that the system runs on: both, or neither. Between the boot of an
  /// older state and its commit, `booted` is a clone in the machine's history.
  const Machine* current = nullptr;
  const State* booted = nullptr;

  DatasetList allSystemDatasets;
  DatasetList allUsersDatasets;
  DatasetList allPersistentDatasets;  ///< Outside every state, and mounted with all of them.
  DatasetList unmanagedDatasets;

  /// What the pointers above point to.
  std::vector<zfs::DatasetRef> records;
  std::deque<State> user_states;

  /// The homes that this boot uses: those of the machine's current state, except that a user whom
  /// the boot reverted has the booted state's instead. Needs a current machine.
  DatasetList bootedUsersDatasets() const;

  /// Whether the state is a system that is mounted, or destroying it would take a dataset from the
  /// booted state, from the current machine's own state or from one of their users.
  bool isInUse(const State& state) const;

  /// Finds a system state, or with a user name one of that user's, by what a person typed.
  Result<const State*> IDToState(const Context& ctx, std::string_view id,
                                 std::string_view user) const;

  /// Finds a machine by its ID or that of a state in its history. No ID means the current machine.
  Result<const Machine*> GetMachine(std::string_view id) const;

  /// The table of machines.
  std::string List() const;

  /// Everything, as JSON indented by three blanks.
  std::string MarshalJSON() const;
};

/// Visits every system state with its machine: a machine's own state, then its history.
template <class AnyModel, class Visitor>
void forEachSystemState(AnyModel& model, Visitor visit) {
  for (auto& [id, machine] : model.all) {
    visit(machine, machine);
    for (auto& [name, state] : machine.History) visit(machine, state);
  }
}

/// Builds the model from every record of the cache, in any order. It cannot fail: what fits nowhere
/// is logged and left aside.
Model buildModel(const Context& ctx, std::vector<zfs::DatasetRef> records, std::string cmdline);

}  // namespace vesk::machines
