#include <optional>
#include <tuple>
#include <unordered_map>

#include "vesk/base/text.h"
#include "vesk/log/log.h"
#include "vesk/machines/build.h"
#include "vesk/machines/names.h"
#include "vesk/machines/origins.h"

namespace vesk::machines {
namespace {

/// Files datasets under the system states, making those as their roots arrive.
class SystemStates {
 public:
  explicit SystemStates(Model& model) : model_(model) {}

  void addMachine(const zfs::Dataset& root) {
    Machine& machine = model_.all.try_emplace(root.Name, root).first->second;
    states_.emplace(machine.ID, place(machine, machine));
  }

  /// Joins the dataset to a state that it lies below, or makes it a history state of the machine
  /// named `origin`. False if it can be neither.
  bool populateSystemAndHistory(const zfs::Dataset& dataset, std::string_view origin = {}) {
    const Place* parent = findParent(dataset.Name);
    const auto machine = model_.all.find(origin);
    if (machine != model_.all.end() && (!parent || Rank(origin, true, "") < parent->rank)) {
      auto& history = machine->second.History;
      State& state = history.try_emplace(history.end(), dataset.Name, dataset)->second;
      states_.emplace(state.ID, place(machine->second, state));
      return true;
    }
    if (parent) parent->group->push_back(&dataset);
    return parent != nullptr;
  }

  /// Joins the dataset to a state that it will lie below under that name.
  bool joinAs(const zfs::Dataset& dataset, std::string_view name) {
    const Place* parent = findParent(name);
    if (parent) parent->group->push_back(&dataset);
    return parent != nullptr;
  }

 private:
  /// States can lie within each other. Then the first machine by name has the dataset: for its own
  /// state if it can, else for a new history state, else for the first of those that it has.
  using Rank = std::tuple<std::string_view, bool, std::string_view>;

  struct Place {
    Rank rank;
    DatasetList* group;
  };

  static Place place(const Machine& machine, State& state) {
    return {{machine.ID, &state != &machine, state.ID}, &state.Datasets.at(state.ID)};
  }

  const Place* findParent(std::string_view child) const {
    const Place* best = nullptr;
    forEachParent(child, [&](std::string_view name) {
      const auto found = states_.find(name);
      if (found != states_.end() && (!best || found->second.rank < best->rank)) {
        best = &found->second;
      }
    });
    return best;
  }

  Model& model_;
  std::unordered_map<std::string_view, Place> states_;
};

}  // namespace

bool isBootDataset(const zfs::Dataset& dataset) {
  return dataset.Mountpoint.starts_with("/boot") && ToLower(dataset.Name).contains("/boot/");
}

Leftovers populate(const Context& ctx, const DatasetList& datasets, const Origins& origins,
                   Model& model) {
  Leftovers leftovers;
  const auto set_aside = [&](const zfs::Dataset* dataset) {
    if (isBootDataset(*dataset)) {
      leftovers.boot.push_back(dataset);
    } else if (isUserDataset(dataset->Name)) {
      leftovers.users.push_back(dataset);
    } else if (dataset->CanMount == "on" && !dataset->IsSnapshot) {
      model.allPersistentDatasets.push_back(dataset);
    } else {
      log::Debugf(ctx,
                  "ignoring %q: either an orphan clone or not a boot, user or system datasets and "
                  "canmount isn't on",
                  dataset->Name);
      model.unmanagedDatasets.push_back(dataset);
    }
  };

  // Machines must exist before their history, and every state before its descendants.
  SystemStates states(model);
  std::vector<std::pair<const zfs::Dataset*, std::string_view>> history;
  DatasetList others;
  forEachDataset(datasets, [&](const zfs::Dataset* dataset) {
    const bool can_be_root = dataset->Mountpoint == "/" && dataset->CanMount != "off";
    const auto origin = can_be_root ? origins.resolveOrigin(ctx, *dataset) : std::nullopt;
    if (!origin) {
      others.push_back(dataset);
    } else if (origin->empty()) {
      states.addMachine(*dataset);
    } else {
      history.emplace_back(dataset, *origin);
    }
  });
  for (const auto& [dataset, origin] : history) {
    if (!states.populateSystemAndHistory(*dataset, origin)) set_aside(dataset);
  }
  forEachDataset(others, [&](const zfs::Dataset* dataset) {
    if (states.populateSystemAndHistory(*dataset)) return;
    // A commit that was cut short left it behind on a dataset that it has yet to promote.
    const std::string pending = origins.pendingName(*dataset);
    if (pending.empty() || !states.joinAs(*dataset, pending)) set_aside(dataset);
  });
  return leftovers;
}

}  // namespace vesk::machines
