/*
 * Checks that saving a system or a user's home takes exactly the datasets that belong to it, or
 * else fails without changing the pools. RunningSystem supplies a committed os_a with the user
 * alice, and its TearDown() compares the model with a fresh scan after each test. The cases cover
 * generated and refused names, the free space limit, and requests that fail or are cancelled.
 */
#include "vesk/tests/machines/running_system.h"

namespace vesk::machines {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Save = RunningSystem;

TEST_F(Save, TakesTheSystemWithItsUsersOrOneUserAlone) {
  const std::string bob = addUser("bob");
  const std::string name = must(machines->CreateSystemSnapshot(ctx, ""));
  EXPECT_THAT(name, testing::MatchesRegex("autovesk_[a-z0-9]{6}"));
  const std::string at = "@" + name;
  EXPECT_THAT(namesOf(model().current->History.at(kA + at).getDatasetsWithUsers()),
              ElementsAre("bpool/BOOT/os_a" + at, kA + at, kA + "/var" + at, kA + "/var/log" + at,
                          alice + at, bob + at));

  EXPECT_EQ(must(machines->CreateUserSnapshot(ctx, "alice", "mine")), "mine");
  EXPECT_THAT(keysOf(model().current->AllUsersStates.at("alice")),
              ElementsAre(alice, alice + at, alice + "@mine"));
  EXPECT_FALSE(sim.exists(bob + "@mine"));
  EXPECT_EQ(outcome(machines->CreateUserSnapshot(ctx, "bob", "mine")), "ok");
}

TEST_F(Save, RefusesBadNamesAndChangesNothing) {
  save("s1");
  must(machines->CreateUserSnapshot(ctx, "alice", "mine"));
  const std::string before = sim.dump();

  EXPECT_EQ(outcome(machines->CreateUserSnapshot(ctx, "", "x")),
            "Needs a valid user name, got nothing");
  EXPECT_EQ(outcome(machines->CreateUserSnapshot(ctx, "bob", "x")), R"(user "bob" doesn't exist)");
  EXPECT_EQ(outcome(machines->CreateUserSnapshot(ctx, "alice", "s1")),
            R"(A snapshot "s1" already exists on system and can create an incoherent state)");
  // The explicit length keeps the NUL byte in the name, which would otherwise end after the a. The
  // name mine is refused because a user state already has it.
  for (const auto& name :
       Names{"s1", "mine", "a@b", "a/b", "a%b", {"a\0b", 3}, std::string(300, 'x')}) {
    EXPECT_FALSE(machines->CreateSystemSnapshot(ctx, name)) << name;
  }
  EXPECT_EQ(sim.dump(), before);
}

TEST_F(Save, NeedsMoreThanTheMinimumFreeOnEveryPool) {
  // 80% in use leaves exactly the 20% that must stay free, which is not enough; at 79% the 21%
  // left will do.
  sim.set_capacity("rpool", 80);
  EXPECT_EQ(outcome(machines->CreateSystemSnapshot(ctx, "s1")),
            "Minimum free space to take a snapshot and preserve ZFS performance is 20%.\n"
            "Free space on pool \"rpool\" is 20%.\n"
            "Please remove some states manually to free up space.");
  EXPECT_EQ(sim.requests(zfs_sim::Request::kSnapshot), 0);
  EXPECT_THAT(history(), IsEmpty());

  sim.set_capacity("rpool", 79);
  EXPECT_EQ(outcome(machines->CreateSystemSnapshot(ctx, "s1")), "ok");
}

// The helper fails and then cancels each snapshot request in turn, until a run meets neither and
// must succeed.
TEST_F(Save, IsAllOrNothing) {
  expectAllOrNothing(zfs_sim::Request::kSnapshot,
                     [&](const Context& c) { return machines->CreateSystemSnapshot(c, "s1"); });
}

}  // namespace
}  // namespace vesk::machines
