#pragma once

#include <gmock/gmock.h>

#include "vesk/tests/machines/installation.h"
#include "vesk/tests/machines/support.h"

namespace vesk::machines {

inline const std::string kA = "rpool/ROOT/os_a";
inline const std::string kB = "rpool/ROOT/os_b";
inline const std::string kRevert = "vesk-revert=userdata";
inline const std::string kRefusal = "Removing current system state isn't allowed";

/// os_a is booted and committed, and has one user. It keeps no state for its age or number alone.
class RunningSystem : public testing::Test, protected Installation {
 protected:
  RunningSystem() {
    configure("general: {minfreepoolspace: 20}");
    boot(kA);
    must(machines->Commit({}));
    alice = addUser("alice");
  }

  /// Whatever a test did, the model must not have fallen behind.
  void TearDown() override {
    sim.clear_fault();
    EXPECT_EQ(machines->MarshalJSON(), scan().MarshalJSON());
  }

  void save(const std::string& name) {
    must(machines->CreateSystemSnapshot({}, name));
    wait(60);
  }

  Names history() const { return keysOf(model().current->History); }
  std::string homeOf(const std::string& user) const { return model().current->Users.at(user)->ID; }

  /// Makes each request of the kind fail in turn, and then cancels at each, until one is left
  /// alone. Every attempt that fails must leave the pools as they were.
  template <class Operation>
  void expectAllOrNothing(zfs_sim::Request kind, Operation operation) {
    const std::string before = sim.dump();
    for (std::uint64_t attempt = 0;; ++attempt) {
      const zfs_sim::Trigger trigger{.nth = attempt / 2 + 1, .kind = kind};
      const auto [context, cancel] = ctx.WithCancel();
      attempt % 2 == 0 ? sim.fail(trigger) : sim.before(trigger, cancel);
      const auto result = operation(context);
      const bool fired = sim.fault_fired();
      sim.clear_fault();
      if (!fired) {
        EXPECT_EQ(outcome(result), "ok");
        EXPECT_GT(attempt, 0) << "the operation makes no such request";
        return;
      }
      ASSERT_FALSE(result) << "attempt " << attempt;
      ASSERT_EQ(sim.dump(), before) << "attempt " << attempt;
      ASSERT_EQ(machines->MarshalJSON(), scan().MarshalJSON()) << "attempt " << attempt;
    }
  }

  Requester requester{"info"};
  const Context& ctx = requester.ctx;
  std::string alice;
};

}  // namespace vesk::machines
