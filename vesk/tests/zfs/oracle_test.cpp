// Holds the simulator to real ZFS: the same random operations go through our adapter to the one,
// and through the zfs command to zfs-fuse, and both must answer and end alike.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "testing/zfs-sim/simulator.h"
#include "vesk/base/file.h"
#include "vesk/base/format.h"
#include "vesk/base/text.h"
#include "vesk/zfs/libzfs/adapter.h"

namespace vesk::zfs::libzfs {
namespace {

/// What a shell command wrote, as an error if it failed.
Result<std::string> run(const std::string& command) {
  // The redirection comes first and applies to the whole shell, so the messages of compound
  // commands reach the pipe too.
  FILE* pipe = popen(("exec 2>&1; " + command).c_str(), "r");
  // The output is read to its end before pclose. Otherwise a command that writes more than the
  // pipe holds could not finish normally.
  auto output = ReadAll(fileno(pipe)).value();
  if (pclose(pipe) != 0) return Error(output);
  return output;
}

/// The two word their refusals differently, so we compare what they mean.
std::string reason(const std::string& refusal) {
  // The first match wins, so order counts: "parent does not exist" must stand before "does not
  // exist", which it contains. Several wordings share "in use" because the two sides may name
  // different obstacles for the same refusal.
  constexpr std::pair<const char*, const char*> kReasons[] = {
      {"conflict", "snapshot conflict"},      {"not a cloned", "no clone"},
      {"can not be promoted", "no clone"},    {"invalid character", "bad name"},
      {"parent does not exist", "no parent"}, {"no such pool", "no parent"},
      {"does not exist", "missing"},          {"has children", "in use"},
      {"dependent clones", "in use"},         {"busy", "in use"},
      {"already exists", "in use"},           {"snapshot is cloned", "in use"},
  };
  for (const auto& [words, meaning] : kReasons) {
    if (refusal.contains(words)) return meaning;
  }
  // An unknown refusal is returned in full. It then matches only the same text, and the failed
  // comparison shows what to add above.
  return refusal;
}

template <class T>
std::string answer(const Result<T>& result) {
  return result ? "done" : reason(result.error().Message());
}

/// "name property" to "value source". Each name is also a key by itself, to show that it exists.
using State = std::map<std::string, std::string>;

// Reads the real side. With -H the columns are separated by single tabs and have no header, and -p
// prints exact values.
State realState() {
  const auto table = run("zfs get -Hp origin,mountpoint,canmount,test:a,test:b").value();
  State state;
  for (const auto line : Split(TrimSpace(table), '\n')) {
    const auto field = Split(line, '\t');
    // Indexing alone creates the entry, so a dataset whose properties are all "-" still counts as
    // existing.
    state[std::string(field[0])];
    if (field[2] == "-") continue;
    // The line "tank/a", "canmount", "off", "local" becomes the key "tank/a canmount" with the
    // value "off local".
    state[Sprintf("%s %s", field[0], field[1])] = Sprintf("%s %s", field[2], field[3]);
  }
  return state;
}

// Reads the simulated side through the adapter into the same form as realState, calling itself for
// the children until the whole tree is in the map. What the adapter says is checked against the
// simulator on the way.
Result<> readState(DZFSInterface& dataset, const zfs_sim::Simulator& sim, State& state) {
  const auto name = dataset.GetProperty(Prop::kName).Value;
  state[name];
  const auto add = [&](const char* property, const Property& read) {
    // realState leaves out unset properties as well; the two maps could not be equal otherwise.
    if (read.Value.empty() || read.Value == "-") return;
    // The adapter does not say from whom a native property is inherited, but the controls do.
    const auto shown = sim.get(name, property);
    EXPECT_EQ(read.Value, shown.value) << name << " " << property;
    // The adapter's source need only be part of the simulator's fuller one. The fuller one goes
    // into the map, because the zfs command also names the dataset a value is inherited from.
    EXPECT_TRUE(read.Source == "none" || shown.source.contains(read.Source))
        << name << " " << property;
    state[name + " " + property] = read.Value + " " + shown.source;
  };
  add("origin", dataset.GetProperty(Prop::kOrigin));
  add("mountpoint", dataset.GetProperty(Prop::kMountpoint));
  add("canmount", dataset.GetProperty(Prop::kCanMount));
  for (const char* property : {"test:a", "test:b"}) {
    add(property, dataset.GetUserProperty(property).value());
  }
  return dataset.Children([&](DZFSInterface& child) { return readState(child, sim, state); });
}

// Holds the simulated pools, the adapter on top of them and the random numbers. A step draws its
// operands from what the simulator currently lists, does the operation there at once, and returns
// the command that repeats it on the real pool. Both sides must therefore be in the same state
// before each step.
class Oracle : public testing::Test {
 protected:
  /// One operation, as arguments of the zfs command and as done by the adapter.
  struct Step {
    std::string command;
    std::string answer;
  };

  void SetUp() override {
    // Both sides start with a pool of the same name and the same canmount, so that their first
    // states already agree.
    sim_.create("tank", {{"canmount", "off"}});
    ASSERT_EQ(
        answer(run("truncate -s 256M /tmp/disk && zpool create -O canmount=off tank /tmp/disk")),
        "done");
  }

  Step randomStep() {
    // Repeated entries are weights: three of the fourteen are snapshots, which clones and
    // promotions need to work on.
    constexpr Step (Oracle::* kSteps[])() = {
        &Oracle::create,  &Oracle::snapshot, &Oracle::snapshot,    &Oracle::snapshot,
        &Oracle::clone,   &Oracle::clone,    &Oracle::promote,     &Oracle::promote,
        &Oracle::destroy, &Oracle::destroy,  &Oracle::destroyHeld, &Oracle::setNative,
        &Oracle::setUser, &Oracle::inherit};
    return (this->*kSteps[random_() % std::size(kSteps)])();
  }

  State simulatedState() {
    State state;
    EXPECT_TRUE(adapter_.DatasetOpenAll([&](auto& root) { return readState(root, sim_, state); }));
    return state;
  }

 private:
  Step create() {
    const auto name = newName();
    // "on" isn't among the choices, so a new filesystem doesn't get mounted on the machine that
    // runs the test.
    const auto canmount = pick({"off", "noauto"});
    return {Sprintf("create -o canmount=%s '%s'", canmount, name),
            answer(adapter_.DatasetCreate(name, DatasetType::kFilesystem,
                                          {{Prop::kCanMount, canmount}}, {}))};
  }

  Step snapshot() {
    // "no!" has a character that ZFS forbids in names. The six good names are few enough to
    // collide, which gives existing snapshots and, on promotion, conflicts.
    const auto name = existing(isFilesystem) + "@" + pick({"1", "2", "3", "4", "5", "6", "no!"});
    // The values contain colons, like the "value:source" strings that the program stores on
    // snapshots.
    const auto value = pick({"x:local", "y:"});
    return {Sprintf("snapshot -o test:a=%s '%s'", value, name),
            answer(adapter_.DatasetSnapshot(name, {{"test:a", value}}))};
  }

  Step clone() {
    const auto origin = existing(isSnapshot);
    const auto name = newName();
    return {Sprintf("clone -o canmount=off %s '%s'", origin, name),
            on(origin, [&](auto& d) { return d.Clone(name, {{Prop::kCanMount, "off"}}, {}); })};
  }

  Step promote() {
    const auto name = existing([&](const std::string& candidate) {
      // A filesystem that isn't a clone shows "-" as its origin and gets through one time in nine.
      // Most draws thus can succeed, while the refusal to promote a non-clone is still tested.
      return isFilesystem(candidate) &&
             (sim_.get(candidate, "origin").value != "-" || random_() % 9 == 0);
    });
    return {"promote " + name, on(name, [](auto& d) { return d.Promote(); })};
  }

  Step destroy() {
    // The pool's own dataset is left out, so later steps still have a filesystem to work below.
    const auto name = existing([](const std::string& candidate) { return candidate != "tank"; });
    return {"destroy " + name, on(name, [](auto& d) { return d.Destroy(); })};
  }

  Step setNative() {
    const auto name = existing(isFilesystem);
    const auto value = pick({"/", "/srv", "/srv/deep", "none", "legacy", "off", "noauto"});
    // One list serves two properties, and the value decides which: "off" gives canmount=off,
    // "/srv" gives mountpoint=/srv.
    const bool canmount = value == "off" || value == "noauto";
    return {Sprintf("set %s=%s %s", canmount ? "canmount" : "mountpoint", value, name),
            on(name, [&](auto& d) {
              return d.SetProperty(canmount ? Prop::kCanMount : Prop::kMountpoint, value);
            })};
  }

  Step setUser() {
    const auto name = existing([](auto&) { return true; });
    const auto property = pick({"test:a", "test:b"});
    const auto value = pick({"one", "two,three"});
    return {Sprintf("set %s=%s %s", property, value, name),
            on(name, [&](auto& d) { return d.SetUserProperty(property.c_str(), value); })};
  }

  Step inherit() {
    const auto name = existing([](auto&) { return true; });
    // Snapshots have no mountpoint to inherit, and test:a is the property that snapshot() gives
    // them.
    const auto property = isSnapshot(name) ? "test:a" : pick({"test:a", "test:b", "mountpoint"});
    return {Sprintf("inherit %s %s", property, name),
            on(name, [&](auto& d) { return d.InheritProperty(property.c_str()); })};
  }

  // Tries to destroy a snapshot while it is held. The hold is gone again on both sides afterwards,
  // so it can't affect later steps.
  Step destroyHeld() {
    const auto name = existing(isSnapshot);
    // Without any snapshot the drawn name doesn't exist and can't be held, so this becomes a
    // snapshot step.
    if (!sim_.exists(name)) return snapshot();
    sim_.hold(name);
    const auto simulated = on(name, [](auto& d) { return d.Destroy(); });
    sim_.hold(name, false);
    // The caller puts "zfs " in front, which serves the first command; the others spell it out.
    // The exit status of destroy is kept in e, since that of release would otherwise be the
    // answer.
    return {Sprintf("hold t %s; zfs destroy %s; e=$?; zfs release t %s; exit $e", name, name, name),
            simulated};
  }

  static bool isSnapshot(const std::string& name) { return name.contains('@'); }
  static bool isFilesystem(const std::string& name) { return !isSnapshot(name); }

  std::string pick(const std::vector<std::string>& choices) {
    return choices[random_() % choices.size()];
  }

  std::string existing(const auto& wanted) {
    auto names = sim_.list();
    std::erase_if(names, std::not_fn(wanted));
    // No step creates tank/missing, so with nothing to choose from both sides are asked about a
    // dataset that they must report as missing.
    return names.empty() ? "tank/missing" : pick(names);
  }

  std::string newName() {
    // Any filesystem can be the parent, so the tree grows deeper. "no!" is an invalid name, and
    // "missing/x" lacks its parent.
    return existing(isFilesystem) + "/" + pick({"a", "b", "c", "d.e-f_g:h", "no!", "missing/x"});
  }

  std::string on(const std::string& name, const auto& operation) {
    const auto dataset = adapter_.DatasetOpen(name);
    // A dataset that can't be opened is an answer too, as the zfs command reports the same from
    // its single call.
    return dataset ? answer(operation(**dataset)) : answer(dataset);
  }

  zfs_sim::Simulator sim_;
  Adapter adapter_;
  /// --gtest_random_seed gives other runs.
  std::mt19937 random_{GTEST_FLAG_GET(random_seed) + 1U};
};

TEST_F(Oracle, TheSimulatorAnswersAsRealZfsDoes) {
  std::string history;
  std::set<std::string> answers;
  for (int step = 1; step <= 200; ++step) {
    // The simulated half is already done when this returns; the real half follows below.
    const auto [command, simulated] = randomStep();
    history += Sprintf("zfs %s: %s\n", command, simulated);
    answers.insert(Sprintf("%s: %s", Before(command, ' '), simulated));
    // Ends the run at the first difference, because the later steps would start from unequal
    // pools. The history lists the commands that led there.
    ASSERT_EQ(simulated, answer(run("zfs " + command))) << history;
    // Answers are compared at each step, whole states at every tenth. As 200 is a multiple of 10,
    // the final state is included.
    if (step % 10 == 0) {
      ASSERT_THAT(simulatedState(), testing::ContainerEq(realState())) << history;
    }
  }
  // Guards against a run that agrees because little happened: these outcomes must each have come
  // up at least once.
  EXPECT_THAT(answers,
              testing::IsSupersetOf({"create: in use", "create: no parent", "snapshot: bad name",
                                     "snapshot: in use", "clone: done", "promote: done",
                                     "promote: no clone", "promote: snapshot conflict",
                                     "destroy: done", "destroy: in use", "hold: in use"}))
      << "the run proves too little";
}

}  // namespace
}  // namespace vesk::zfs::libzfs
