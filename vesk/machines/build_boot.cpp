#include <unordered_map>

#include "vesk/machines/build.h"
#include "vesk/machines/names.h"

namespace vesk::machines {
namespace {

/// Finds the boot datasets of system states. A state's own have the base name of its root: those of
/// rpool/ROOT/os@s1 are bpool/BOOT/os@s1 and its children.
class BootDatasets {
 public:
  BootDatasets(const DatasetList& boot, const Origins& origins) : boot_(boot) {
    for (std::size_t position = 0; position < boot.size(); ++position) {
      const std::string& name = boot[position]->Name;
      by_base_name_[baseName(name)].push_back(position);
      if (boot[position]->IsSnapshot) by_snapshot_name_[snapshotPart(name)].push_back(position);
      const auto add = [&](const std::string& parent) { children_[parent].push_back(position); };
      forEachParent(name, add);
      // The snapshot of a child that a cut commit has yet to promote belongs with its parent's.
      forEachParent(origins.pendingName(*boot[position]), add);
    }
  }

  void attachOwn(const Machine& machine, State& state) {
    const Positions& roots = by_base_name_[baseName(state.ID)];
    for (const auto root : roots) {
      owners_.emplace(boot_[root]->Name, &machine);
      for (const auto child : childrenOf(root)) owners_.emplace(boot_[child]->Name, &machine);
    }
    if (state.isSnapshot()) {
      if (!roots.empty()) attach(state, roots.front(), boot_.size());
      return;
    }
    // Of several roots, each takes only the children that come before the next.
    for (auto root = roots.begin(); root != roots.end(); ++root) {
      attach(state, *root, root + 1 == roots.end() ? boot_.size() : root[1]);
    }
  }

  /// A boot snapshot stays behind on another boot dataset when only the root was promoted. Call
  /// this once every state has its own: a state destroys what it takes when it is removed, so it
  /// takes nothing that is another state's, nor from the boot dataset of another machine, and what
  /// it takes is no other state's to take.
  void attachStray(const Machine& machine, State& state) {
    for (const auto position : by_snapshot_name_[snapshotPart(state.ID)]) {
      const std::string& name = boot_[position]->Name;
      const auto filesystem = owners_.find(datasetPart(name));
      if (owners_.contains(name)) continue;
      if (filesystem != owners_.end() && filesystem->second != &machine) continue;
      attach(state, position, boot_.size());
      for (const auto* dataset : state.Datasets.at(name)) owners_.emplace(dataset->Name, &machine);
      return;
    }
  }

 private:
  using Positions = std::vector<std::size_t>;

  const Positions& childrenOf(std::size_t root) { return children_[boot_[root]->Name]; }

  void attach(State& state, std::size_t root, std::size_t end) {
    DatasetList& group = state.Datasets[boot_[root]->Name];
    group = {boot_[root]};
    for (const auto child : childrenOf(root)) {
      if (child < end) group.push_back(boot_[child]);
    }
  }

  const DatasetList& boot_;
  std::unordered_map<std::string_view, Positions> by_base_name_;
  std::unordered_map<std::string_view, Positions> by_snapshot_name_;
  std::unordered_map<std::string, Positions> children_;
  std::unordered_map<std::string_view, const Machine*> owners_;
};

}  // namespace

void attachBootDatasets(const DatasetList& boot, const Origins& origins, Model& model) {
  BootDatasets datasets(boot, origins);
  forEachSystemState(
      model, [&](const Machine& machine, State& state) { datasets.attachOwn(machine, state); });
  forEachSystemState(model, [&](const Machine& machine, State& state) {
    if (state.isSnapshot() && state.Datasets.size() == 1) datasets.attachStray(machine, state);
  });
}

}  // namespace vesk::machines
