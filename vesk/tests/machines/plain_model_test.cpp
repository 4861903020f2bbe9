// The model is built from indexes. This holds it to one that compares everything with everything.

#include <algorithm>
#include <optional>
#include <random>
#include <set>

#include "vesk/base/text.h"
#include "vesk/machines/names.h"
#include "vesk/tests/machines/support.h"

namespace vesk::machines {
namespace {

/// Lines of the form "machine, state, what it has".
using Facts = std::set<std::string>;

std::string fact(std::string_view machine, std::string_view state, std::string_view has) {
  return Join(std::vector{machine, state, has}, " ");
}

// Flattens the built model into lines, so that it can be compared with PlainModel whatever
// containers and order it keeps.
Facts factsOf(const Model& model) {
  Facts facts;
  forEachSystemState(model, [&](const Machine& machine, const State& state) {
    for (const auto* d : state.Datasets.at(state.ID))
      facts.insert(fact(machine.ID, state.ID, d->Name));
  });
  for (const auto& [id, machine] : model.all) {
    for (const auto& [user, states] : machine.AllUsersStates) {
      for (const auto& [key, state] : states) facts.insert(fact(id, "user", state->ID));
    }
  }
  for (const State& state : model.user_states) {
    if (!state.linked_to) continue;
    for (const auto* d : state.getDatasets())
      facts.insert(fact(state.linked_to->ID, state.ID, d->Name));
  }
  for (const auto* d : model.allUsersDatasets) facts.insert("used " + d->Name);
  for (const auto* d : model.allPersistentDatasets) facts.insert("persistent " + d->Name);
  for (const auto* d : model.unmanagedDatasets) facts.insert("unmanaged " + d->Name);
  return facts;
}

// Follows clones back to the dataset they began with. An empty string means that the dataset is no
// clone, and nullopt that the chain leads out of the list. If p/R/b is a clone of p/R/a@s and
// p/R/a has no origin, both p/R/b and p/R/b@t give p/R/a.
std::optional<std::string> finalOrigin(const DatasetList& among, const zfs::Dataset& dataset) {
  std::string origin = dataset.IsSnapshot ? dataset.Name : dataset.Origin;
  while (!origin.empty()) {
    const auto found = std::ranges::find(among, datasetPart(origin), &zfs::Dataset::Name);
    if (found == among.end()) return std::nullopt;
    if ((*found)->Origin.empty()) return (*found)->Name;
    origin = (*found)->Origin;
  }
  return "";
}

/// What a snapshot x/y/z@s that a cut commit has yet to move will be called: w/y/z@s where w/y/z
/// is a clone of x/y/z and x a clone of w, or else w/z@s where w/z is a clone of x/y/z and x/y one
/// of w.
std::string pendingName(const DatasetList& among, const zfs::Dataset& d) {
  if (!d.IsSnapshot) return "";
  const std::string dataset(datasetPart(d.Name));
  std::string name;
  // The nearest cloned parent wins: with both p/R/a and p/R/a/x as candidates for p/R/a/x/y@s, the
  // longer name decides.
  std::size_t nearest = 0;
  for (const auto* above : among) {
    if (above->Origin.empty() || !isChild(above->Name, dataset)) continue;
    const std::string clone =
        std::string(datasetPart(above->Origin)) + dataset.substr(above->Name.size());
    for (const auto* c : among) {
      if (!c->IsSnapshot && c->Name == clone && datasetPart(c->Origin) == dataset &&
          above->Name.size() > nearest) {
        name = clone + "@" + std::string(snapshotPart(d.Name));
        nearest = above->Name.size();
      }
    }
  }
  return name;
}

// A tag counts whole, hence the commas around both sides. Parents count for the first tag alone:
// p/R/a/x,q/R/a is tagged for p/R/a as well, but not for q/R.
bool isTaggedFor(const std::string& id, const zfs::Dataset& dataset) {
  return ("," + dataset.BootfsDatasets + ",").contains("," + id + ",") ||
         dataset.BootfsDatasets.starts_with(id + "/");
}

// Works the facts out by comparing names pairwise, without indexes. The constructor puts each
// dataset into a system or a user group, then links the groups to machines through tags and
// snapshot names, and last gives the groups left over the machines of what they derive from. It
// keeps pointers into the layout, which must outlive it.
class PlainModel {
 public:
  explicit PlainModel(const Layout& layout) {
    for (const auto& record : layout.records) all_.push_back(record.get());
    DatasetList ordered = all_;
    // Machines come first, then system clones and snapshots with a known origin, then the rest,
    // each from the top down. place() finds parents only among what it has placed already, so a
    // child that came before its parent would end up elsewhere.
    std::ranges::sort(ordered, {}, [&](const zfs::Dataset* d) {
      const auto origin = systemOrigin(*d);
      return std::tuple(!origin, origin != "", std::ranges::count(d->Name, '/'), d->Name);
    });
    for (const auto* d : ordered) place(*d);
    for (const auto* root : roots_) link(*root);
    // attach() reads these facts, so they must be in before it starts.
    for (const auto& [machine, origin] : origins_) facts.insert(fact(machine, "user", origin));
    // Snapshots go second, as an unlinked one takes the machines of its dataset, which may itself
    // get them only in the first pass.
    for (const bool snapshots : {false, true}) {
      for (const auto* root : roots_) {
        if (root->IsSnapshot == snapshots) attach(*root);
      }
    }
  }

  Facts facts;

 private:
  std::optional<std::string> systemOrigin(const zfs::Dataset& d) const {
    return d.Mountpoint == "/" && d.CanMount != "off" ? finalOrigin(all_, d) : std::nullopt;
  }

  bool placeInSystem(const zfs::Dataset& d) {
    const auto origin = systemOrigin(d);
    const auto add = [&](const std::string& machine, const std::string& state) {
      machines_[machine].insert(state);
      return facts.insert(fact(machine, state, d.Name)).second;
    };
    // A system without an origin is a machine of its own, even below another machine. Everything
    // else goes to the first machine in name order that fits, and a child of a machine belongs to
    // that machine's own state even if it is a clone.
    if (origin == "") return add(d.Name, d.Name);
    for (const auto& [machine, states] : machines_) {
      if (isChild(machine, d.Name)) return add(machine, machine);
      if (origin == machine) return add(machine, d.Name);
      for (const auto& state : states) {
        if (isChild(state, d.Name)) return add(machine, state);
      }
    }
    return false;
  }

  bool placeBelow(const zfs::Dataset& d, const std::string& name) {
    for (const auto& [machine, states] : machines_) {
      for (const auto& state : states) {
        if (isChild(state, name)) return facts.insert(fact(machine, state, d.Name)).second;
      }
    }
    return false;
  }

  void place(const zfs::Dataset& d) {
    if (placeInSystem(d)) return;
    const std::string pending = pendingName(all_, d);
    // A snapshot that a cut commit left behind is placed by the name it is going to have, but only
    // if it is no system state itself.
    if (!systemOrigin(d) && !pending.empty() && placeBelow(d, pending)) return;
    if (!isUserDataset(d.Name)) {
      facts.insert((d.CanMount == "on" && !d.IsSnapshot ? "persistent " : "unmanaged ") + d.Name);
    } else if (d.CanMount != "off") {
      auto root = std::ranges::find_if(roots_, [&](auto* r) { return isChild(r->Name, d.Name); });
      if (root == roots_.end() && !pending.empty()) {
        root = std::ranges::find_if(roots_, [&](auto* r) { return isChild(r->Name, pending); });
      }
      if (root == roots_.end()) root = roots_.insert(root, &d);
      groups_[*root].push_back(&d);
    }
  }

  void link(const zfs::Dataset& root) {
    for (const auto& [machine, states] : machines_) {
      for (const auto& state : states) {
        if (root.IsSnapshot ? snapshotPart(state) != snapshotPart(root.Name)
                            : !isTaggedFor(state, root)) {
          continue;
        }
        facts.insert(fact(machine, "user", root.Name));
        for (const auto* d : groups_[&root]) {
          // A snapshot comes with its whole group, while below a plain root each dataset needs the
          // tag itself.
          if (root.IsSnapshot || isTaggedFor(state, *d))
            facts.insert(fact(state, root.Name, d->Name));
        }
        const auto origin = finalOrigin(roots_, root).value_or("");
        // A machine that has a clone or snapshot also has the user state it came from, tagged or
        // not.
        if (!origin.empty()) origins_.emplace(machine, origin);
      }
    }
  }

  Names machinesWith(std::string_view state) const {
    Names found;
    for (const auto& [machine, states] : machines_) {
      if (facts.contains(fact(machine, "user", state))) found.push_back(machine);
    }
    return found;
  }

  void attach(const zfs::Dataset& root) {
    const std::string relative = root.IsSnapshot ? std::string(datasetPart(root.Name))
                                                 : finalOrigin(roots_, root).value_or("");
    // Only a root that no machine has yet takes over those of its dataset or origin; if there are
    // none either, the whole group counts as unmanaged.
    if (machinesWith(root.Name).empty()) {
      for (const auto& machine : machinesWith(relative))
        facts.insert(fact(machine, "user", root.Name));
    }
    const std::string list = machinesWith(root.Name).empty() ? "unmanaged " : "used ";
    for (const auto* d : groups_[&root]) facts.insert(list + d->Name);
  }

  DatasetList all_;
  DatasetList roots_;
  std::map<const zfs::Dataset*, DatasetList> groups_;
  std::map<std::string, std::set<std::string>> machines_;  ///< With the IDs of all their states.
  std::set<std::pair<std::string, std::string>> origins_;
};

/// Systems within systems, clones of anything, stale tags and missing snapshots.
Layout randomLayout(std::mt19937& random) {
  const auto pick = [&](const Names& names) { return names[random() % names.size()]; };
  const Names systems = {"p/R/a", "p/R/b", "p/R/ab", "p/R/a/x", "p/R/b/x", "p/R/a/x/y", "q/R/a"};
  const Names homes = {"p/USERDATA/u_1",    "p/USERDATA/u_2",   "p/USERDATA/u_3",
                       "p/USERDATA/v_1",    "p/USERDATA/u_1/x", "p/USERDATA/u_2/x",
                       "p/USERDATA/u_2/x/y"};
  Layout layout;
  for (Names names : {systems, homes}) {
    // A snapshot of no dataset in the layout. Clones pick their origin from this list, which
    // otherwise holds only snapshots of names added before, so origins can't run in a circle and
    // finalOrigin() comes to an end.
    Names snapshots = {"gone@s"};
    std::ranges::shuffle(names, random);
    for (const auto& name : names) {
      const bool system = !isUserDataset(name);
      auto& dataset = layout.add(name, system && random() % 3 != 0 ? "/" : "/x",
                                 pick({"on", "on", "on", "noauto", "noauto", "off"}));
      if (random() % 2 == 0) dataset.Origin = pick(snapshots);
      if (!system && random() % 3 != 0) {
        dataset.BootfsDatasets = pick(systems) + pick({"", ",", "," + pick(systems)});
      }
      for (const char* snapshot : {"@s", "@t", "@st"}) {
        if (random() % 3 != 0) continue;
        snapshots.push_back(layout.add(name + snapshot, dataset.Mountpoint, dataset.CanMount).Name);
      }
    }
  }
  return layout;
}

TEST(Model, IsWhatComparingEverythingGives) {
  log::SetLevel(log::Level::kError);
  // The fixed seed makes a failing round come up again under the number printed with it.
  std::mt19937 random(1);
  for (int round = 0; round < 1000; ++round) {
    const Layout layout = randomLayout(random);
    ASSERT_EQ(factsOf(layout.build()), PlainModel(layout).facts) << "round " << round;
  }
}

}  // namespace
}  // namespace vesk::machines
