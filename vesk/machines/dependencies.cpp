/*
 * Finds what must be destroyed or detached so that a state can go. getDependencies chooses between
 * the two for the state itself; DependencyWalk maps datasets to the states that hold them, then
 * goes depth first through ZFS dependants and linked users, adding a state after what it leads to.
 * The result points into the model and views its IDs, so it is valid only while those states live.
 */
#include "vesk/machines/dependencies.h"

#include <set>
#include <unordered_map>
#include <unordered_set>

#include "vesk/base/text.h"
#include "vesk/log/log.h"

namespace vesk::machines {
namespace {

class DependencyWalk {
 public:
  DependencyWalk(const zfs::NoTransaction& z, const Model& model) : z_(z) {
    for (const auto& [id, machine] : model.all) {
      index(machine);
      for (const auto& [name, state] : machine.History) index(state);
      for (const auto& [user, states] : machine.AllUsersStates) {
        for (const auto& [key, state] : states) index(*state);
      }
    }
  }

  StateToDeps run(const State& state, std::string_view linked_id) && {
    visit(state, linked_id);
    return std::move(found_);
  }

 private:
  void index(const State& state) {
    for (const auto* dataset : state.getDatasets()) holders_[dataset] = &state;
  }

  void visit(const State& state, std::string_view linked_id) {
    // By ID, because one home can be a state on several machines and can be destroyed only once.
    // Marked before the descent, because two states that were half promoted depend on each other.
    if (!visited_.emplace(state.ID, linked_id).second) return;
    log::Debugf(z_.Context(), Untranslated("getDependenciesWithCache for state %s and reason: %s"),
                state.ID, linked_id);
    // A state that is only detached stays, so its dependants are not looked for.
    if (linked_id.empty()) {
      for (const auto& [root, group] : state.Datasets) {
        for (const auto& dependant : z_.Dependencies(*group.front())) visit(*dependant, state);
      }
      visitUsers(state);
    }
    found_.stateDeps.push_back({&state, linked_id});
  }

  void visit(const zfs::Dataset& dependant, const State& state) {
    const auto holder = holders_.find(&dependant);
    if (holder == holders_.end()) {
      if (listed_.insert(&dependant).second) found_.datasetDeps.push_back(&dependant);
    } else if (const State& other = *holder->second;
               other.ID != state.ID && !visited_.contains({other.ID, ""})) {
      // The holder's user states are listed ahead of it; when visit reaches them again, visited_
      // stops the repeat.
      visitUsers(other);
      visit(other, "");
    }
  }

  void visitUsers(const State& system) {
    for (const auto& [user, state] : system.Users) {
      log::Debugf(z_.Context(), "Getting dependencies for user state %s", state->ID);
      visit(*state, system.ID);
    }
  }

  const zfs::NoTransaction& z_;
  std::unordered_map<const zfs::Dataset*, const State*> holders_;
  // Pairs of state ID and linked ID: a home may be detached from "a" and from "b" and also be
  // destroyed, each once.
  std::set<std::pair<std::string_view, std::string_view>> visited_;
  std::unordered_set<const zfs::Dataset*> listed_;
  StateToDeps found_;
};

}  // namespace

StateToDeps getDependencies(const zfs::NoTransaction& z, const Model& model, const State& state) {
  // A home that other system states use too is only detached from this one.
  const State* parent = state.parentSystemState();
  // With the tags "a,b" the home is detached from its parent; with "a" alone, or without a parent,
  // it is destroyed.
  const bool shared = parent && tagsOf(state).size() > 1;
  return DependencyWalk(z, model).run(state, shared ? parent->ID : std::string_view());
}

std::vector<std::string_view> tagsOf(const State& state) {
  std::set<std::string_view> tags;
  for (const auto& [root, group] : state.Datasets) {
    for (const auto tag : Split(group.front()->BootfsDatasets, ',')) tags.insert(TrimSpace(tag));
  }
  // An empty piece is no tag, and would raise the count that getDependencies tests.
  tags.erase("");
  return {tags.begin(), tags.end()};
}

}  // namespace vesk::machines
