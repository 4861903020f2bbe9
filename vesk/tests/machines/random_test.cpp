/*
 * Puts a simulated installation through eighty random steps for each seed and checks that nothing
 * it must keep goes missing. step() moves the clock and picks an operation, attempt() runs it,
 * often with a ZFS fault or a cancellation, and the test then compares the model in memory with a
 * fresh scan. Except in a reboot, the datasets in use must outlive the step, and the booted state
 * must stay the same. All choices draw on one generator, so adding or moving a draw changes what
 * follows.
 */
#include <filesystem>
#include <random>

#include "vesk/machines/names.h"
#include "vesk/tests/machines/running_system.h"

namespace vesk::machines {
namespace {

/// One seeded sequence of everything that can be done, with ZFS requests failing on the way.
class RandomUse : public RunningSystem, public testing::WithParamInterface<unsigned> {
 protected:
  bool chance(unsigned percent) { return random_() % 100 < percent; }
  std::string pick(const Names& names) { return names[random_() % names.size()]; }
  std::string anyUser() { return pick({"alice", "bob", "mary_ann"}); }
  std::string fresh(const std::string& prefix) { return prefix + std::to_string(++count_); }
  // collect() looks for the named_ prefix to know the states that a normal collection has to
  // spare.
  std::string stateName() { return fresh(chance(25) ? "named_" : "autovesk_"); }

  /// Runs the operation, now and then with a fault or a caller who goes away.
  template <class Operation>
  auto attempt(const std::string& what, Operation operation) {
    const auto [context, cancel] = Context().WithCancel();
    // Most requests are reads, so the writes are also aimed at by kind.
    zfs_sim::Trigger trigger{.nth = 1 + random_() % 150, .and_later = chance(15)};
    // Counted over all kinds, the request may lie anywhere up to the 150th; for a single kind,
    // within the first four.
    if (chance(60)) {
      trigger.nth = 1 + random_() % 4;
      trigger.kind = static_cast<zfs_sim::Request>(random_() % zfs_sim::kRequestNames.size());
    }
    // In total 45% of the operations are set up for a failing request, 15% for a cancellation and
    // 40% for neither.
    if (chance(60)) chance(75) ? sim.fail(trigger) : sim.before(trigger, cancel);

    auto result = operation(context);
    const bool fired = sim.fault_fired();
    // Cleared first, so that the refresh below and the checks of the caller reach ZFS undisturbed.
    sim.clear_fault();
    story_ += what + (fired ? " (fault): " : ": ") + outcome(result) + "\n";
    // While ZFS answers nothing at all, no model can keep up with it.
    if (fired && trigger.and_later) must(machines->Refresh({}));
    return result;
  }

  void reboot() {
    Names roots;
    forEachSystemState(model(), [&](auto&, const State& state) { roots.push_back(state.ID); });
    const std::string root = pick(roots);
    const std::string flags = chance(40) ? kRevert : "";
    powerOn(root, flags, fresh("os_"));
    if (attempt("boot " + root + " " + flags, [&](auto& c) { return machines->EnsureBoot(c); })) {
      mountAll();
      if (chance(70)) commit();
    }
  }

  void commit() {
    std::ignore = attempt("commit", [&](auto& c) { return machines->Commit(c); });
  }

  void saveState() {
    const std::string user = chance(70) ? "" : anyUser();
    const std::string name = stateName();
    std::ignore = attempt("save " + name + " " + user, [&](auto& c) {
      return user.empty() ? machines->CreateSystemSnapshot(c, name)
                          : machines->CreateUserSnapshot(c, user, name);
    });
  }

  void removeState() {
    const std::string user = chance(60) ? "" : anyUser();
    // An ID that doesn't exist also keeps the list from being empty, which would make pick()
    // divide by zero.
    Names ids = {"unknown"};
    forEachSystemState(model(), [&](const Machine& machine, const State& state) {
      if (user.empty()) ids.push_back(state.ID);
      // Users hang on the machine, so they are collected once, when the visited state is the
      // machine itself.
      if (&state != &machine || !machine.AllUsersStates.contains(user)) return;
      for (const auto& [key, home] : machine.AllUsersStates.at(user)) ids.push_back(key);
    });
    const std::string id = pick(ids);
    const bool force = chance(60);
    const bool dry_run = chance(20);
    const std::string before = sim.dump();
    const auto result =
        attempt("remove " + id + (force ? " force" : "") + (dry_run ? " dry" : ""),
                [&](auto& c) { return machines->RemoveState(c, id, user, force, dry_run); });
    // A dry run, a refusal and a request for confirmation may not touch the pools, even with a
    // fault on the way.
    if (dry_run || outcome(result) == kRefusal ||
        (!result && result.error().Is<ErrStateRemovalNeedsConfirmation>())) {
      EXPECT_EQ(sim.dump(), before);
    }
  }

  void collect() {
    const bool all = chance(20);
    DatasetList named;
    const auto note = [&](const State& state) {
      if (!all && state.ID.contains("@named_")) append(named, state.getDatasets());
    };
    forEachSystemState(model(), [&](auto&, const State& state) { note(state); });
    for (const State& state : model().user_states) note(state);

    // Names are copied out beforehand, since the list points into the model, which the collection
    // may replace.
    const Names names = namesOf(named);
    std::ignore =
        attempt(all ? "collect all" : "collect", [&](auto& c) { return machines->GC(c, all); });
    for (const auto& name : names) EXPECT_TRUE(sim.exists(name)) << name;
  }

  void changeUser() {
    const std::string user = anyUser();
    const std::string home = "/home/" + user;
    std::filesystem::create_directories(home);
    if (chance(60)) {
      std::ignore =
          attempt("add " + user, [&](auto& c) { return machines->CreateUserData(c, user, home); });
    } else {
      std::ignore = attempt("drop " + user,
                            [&](auto& c) { return machines->DissociateUser(c, user, false); });
    }
  }

  void step() {
    wait(static_cast<std::int64_t>(random_() % kDay));
    // The limits add up: 15% reboots, 30% saves, 20% removals, 12% collections, 12% user changes,
    // 6% commits and 5% stamps.
    const unsigned roll = random_() % 100;
    if (roll < 15) return reboot();

    Names running = namesOf(model().booted->getDatasets());
    for (const auto& name : namesOf(model().bootedUsersDatasets())) running.push_back(name);
    const std::string booted = model().booted->ID;

    if (roll < 45) {
      saveState();
    } else if (roll < 65) {
      removeState();
    } else if (roll < 77) {
      collect();
    } else if (roll < 89) {
      changeUser();
    } else if (roll < 95) {
      commit();
    } else {
      std::ignore = attempt("stamp", [&](auto& c) { return machines->UpdateLastUsed(c); });
    }
    for (const auto& name : running) EXPECT_TRUE(sim.exists(name)) << name;
    ASSERT_TRUE(model().booted);
    EXPECT_EQ(model().booted->ID, booted);
  }

  std::mt19937 random_{GetParam()};
  int count_ = 0;
  std::string story_;
};

TEST_P(RandomUse, NeverLosesWhatItMustKeep) {
  configure(
      "history: {gcstartafter: 1, keeplast: 1,"
      "  gcrules: [{name: days, buckets: 2, bucketlength: 2, samplesperbucket: 2}]}");
  install("other_z");
  boot(kA);
  for (int count = 0; count < 80; ++count) {
    step();
    EXPECT_EQ(machines->MarshalJSON(), scan().MarshalJSON());
    // Ends at the first bad step, since later ones build on it, and prints the operations up to
    // there.
    ASSERT_FALSE(HasFailure()) << story_;
  }
}

// The end of the range is excluded, so the seeds are 1 to 8.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomUse, testing::Range(1U, 9U));

}  // namespace
}  // namespace vesk::machines
