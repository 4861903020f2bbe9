#include <algorithm>
#include <set>
#include <unordered_map>

#include "vesk/log/log.h"
#include "vesk/machines/build.h"
#include "vesk/machines/names.h"
#include "vesk/machines/origins.h"
#include "vesk/machines/tags.h"
#include "vesk/machines/unfinished.h"

namespace vesk::machines {
namespace {

/// A user dataset that lies below no other, with its descendants.
struct UserRoot {
  const zfs::Dataset* dataset;
  DatasetList descendants;
  std::string_view origin;       ///< Where its chain of clones began, if it has one.
  std::vector<Machine*> owners;  ///< The machines that have it as a state.
};

using UserRoots = std::map<std::string_view, UserRoot>;

/// A snapshot that a cut save left without its properties is no state, nor is one that a person
/// made, nor what lies below either: those go to `unfinished`.
UserRoots getRootDatasets(const Context& ctx, const DatasetList& users, const Origins& all,
                          DatasetList& unfinished) {
  UserRoots roots;
  DatasetList datasets;
  std::unordered_map<std::string_view, UserRoot*> by_name(users.size());
  UserRoot not_ours{.dataset = nullptr};
  forEachDataset(users, [&](const zfs::Dataset* dataset) {
    if (dataset->CanMount == "off") return;
    UserRoot* above = nullptr;
    const auto find = [&](std::string_view name) {
      if (const auto found = by_name.find(name); found != by_name.end()) above = found->second;
    };
    forEachParent(dataset->Name, find);
    // The snapshot of a child that a cut commit has yet to promote belongs with its parent's.
    if (!above) forEachParent(all.pendingName(*dataset), find);
    if (above && !above->dataset) {
      unfinished.push_back(dataset);
    } else if (above) {
      above->descendants.push_back(dataset);
    } else if (dataset->IsSnapshot && (isUnfinished(*dataset) || !madeByUs(*dataset))) {
      if (isUnfinished(*dataset)) {
        log::Debugf(ctx, "ignoring %q: a save that was cut short left it", dataset->Name);
      } else {
        log::Debugf(ctx, "ignoring %q: neither our mark nor our record is on it", dataset->Name);
      }
      unfinished.push_back(dataset);
      by_name.emplace(dataset->Name, &not_ours);
    } else {
      const auto root =
          roots.emplace_hint(roots.end(), dataset->Name, UserRoot{.dataset = dataset});
      by_name.emplace(root->first, &root->second);
      datasets.push_back(dataset);
    }
  });

  const Origins origins(datasets);
  for (auto& [name, root] : roots) {
    root.origin = origins.resolveOrigin(ctx, *root.dataset).value_or("");
  }
  return roots;
}

std::string stateKey(const zfs::Dataset& root, std::string system_id) {
  if (root.IsSnapshot || !root.BootfsDatasets.contains(',')) return root.Name;
  std::ranges::replace(system_id, '/', '.');
  std::ranges::replace(system_id, '_', '-');
  return root.Name + "-" + system_id;
}

/// Settles which of a user's two homes is the one in use, when both are tagged for a system state.
/// A commit untags the other, which is then collected, and a backup comes with the tags of its
/// original. So tags that were set here count before received ones, and then the later use.
bool givesWayTo(const zfs::Dataset& home, const zfs::Dataset& other) {
  const auto claim = [](const zfs::Dataset& dataset) {
    return std::pair(dataset.sources.BootfsDatasets == zfs::Source::kLocal, dataset.LastUsed);
  };
  return claim(home) <= claim(other);
}

class UserLinker {
 public:
  UserLinker(const Context& ctx, const DatasetList& users, const Origins& origins, Model& model)
      : ctx_(ctx),
        model_(model),
        roots_(getRootDatasets(ctx, users, origins, model.unmanagedDatasets)) {
    forEachSystemState(model, [&](Machine& machine, State& state) {
      by_id_.emplace(state.ID, System{&machine, &state});
      if (state.isSnapshot())
        by_snapshot_name_[snapshotPart(state.ID)].push_back({&machine, &state});
    });
  }

  /// Each step can attach to what the one before it attached.
  void run() {
    for (auto& [name, root] : roots_) {
      root.dataset->IsSnapshot ? linkBySnapshotName(root) : linkByTags(root);
      if (!root.owners.empty()) list(root, model_.allUsersDatasets);
    }
    attachOrigins();
    for (auto& [name, root] : roots_) {
      if (root.owners.empty() && !root.dataset->IsSnapshot) attachLike(root.origin, root);
    }
    for (auto& [name, root] : roots_) {
      if (root.owners.empty() && root.dataset->IsSnapshot) attachLike(datasetPart(name), root);
    }
  }

 private:
  struct System {
    Machine* machine;
    State* state;
  };

  void linkBySnapshotName(UserRoot& root) {
    for (const auto& system : by_snapshot_name_[snapshotPart(root.dataset->Name)]) {
      link(system, root, root.descendants);
    }
  }

  void linkByTags(UserRoot& root) {
    for (const auto id : namesInBootfsDatasets(root.dataset->BootfsDatasets)) {
      const auto system = by_id_.find(id);
      if (system == by_id_.end()) continue;
      DatasetList tagged = root.descendants;
      std::erase_if(tagged, [&](const zfs::Dataset* dataset) {
        return !std::ranges::binary_search(namesInBootfsDatasets(dataset->BootfsDatasets), id);
      });
      link(system->second, root, tagged);
    }
  }

  void link(const System& system, UserRoot& root, const DatasetList& descendants) {
    State& state = addUserState(*system.machine, system.state->ID, root, descendants);
    state.linked_to = system.state;
    const State*& home = system.state->Users[std::string(userFromDatasetName(state.ID))];
    if (!home || givesWayTo(home->root(), state.root())) home = &state;
    if (!root.origin.empty()) origins_.emplace(system.machine->ID, root.origin);
  }

  /// A machine needs the filesystems that its users' states descend from, tagged for it or not.
  void attachOrigins() {
    for (const auto& [id, name] : origins_) {
      Machine& machine = *by_id_.at(id).machine;
      UserRoot& root = roots_.at(name);
      if (std::ranges::count(root.owners, &machine) > 0) continue;
      if (root.owners.empty()) list(root, model_.allUsersDatasets);
      addUserState(machine, "", root, root.descendants);
    }
  }

  /// Gives a root that no system state links to the machines that have its relative.
  void attachLike(std::string_view relative, UserRoot& root) {
    if (const auto found = roots_.find(relative); found != roots_.end()) {
      for (Machine* machine : found->second.owners) {
        addUserState(*machine, "", root, root.descendants);
      }
    }
    if (root.owners.empty()) {
      log::Infof(ctx_, "Couldn't find any association for user dataset %s", root.dataset->Name);
    }
    list(root, root.owners.empty() ? model_.unmanagedDatasets : model_.allUsersDatasets);
  }

  State& addUserState(Machine& machine, const std::string& system_id, UserRoot& root,
                      const DatasetList& descendants) {
    State& state = model_.user_states.emplace_back(*root.dataset);
    append(state.Datasets.at(state.ID), descendants);
    auto& states = machine.AllUsersStates[std::string(userFromDatasetName(state.ID))];
    states.insert_or_assign(states.end(), stateKey(*root.dataset, system_id), &state);
    if (std::ranges::count(root.owners, &machine) == 0) root.owners.push_back(&machine);
    return state;
  }

  static void list(const UserRoot& root, DatasetList& datasets) {
    datasets.push_back(root.dataset);
    append(datasets, root.descendants);
  }

  const Context& ctx_;
  Model& model_;
  UserRoots roots_;
  std::unordered_map<std::string_view, System> by_id_;
  std::unordered_map<std::string_view, std::vector<System>> by_snapshot_name_;
  std::set<std::pair<std::string_view, std::string_view>> origins_;  ///< Machine ID and root name.
};

}  // namespace

void linkUsers(const Context& ctx, const DatasetList& users, const Origins& origins, Model& model) {
  UserLinker(ctx, users, origins, model).run();
}

}  // namespace vesk::machines
