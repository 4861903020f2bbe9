#include <algorithm>

#include "vesk/tests/machines/running_system.h"

namespace vesk::machines {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

class Life : public RunningSystem {
 protected:
  void commit() {
    must(machines->Commit(ctx));
    EXPECT_EQ(model().booted, model().current);
    EXPECT_EQ(machines->MarshalJSON(), scan().MarshalJSON());
  }

  /// The ages of the automatic states in whole days before today, youngest first.
  std::vector<std::int64_t> ages() const {
    const Time today = midnightOf(Time(std::chrono::seconds(now())));
    std::vector<std::int64_t> days;
    for (const auto& [id, state] : model().current->History) {
      if (!id.contains("@autovesk_")) continue;
      days.push_back(std::chrono::ceil<std::chrono::days>(today - state.LastUsed()).count());
    }
    std::ranges::sort(days);
    return days;
  }

  void expectRetentionKept(std::int64_t day) {
    const auto days = ages();
    const auto within = [&](std::int64_t from, std::int64_t to) {
      return std::ranges::count_if(days, [&](auto age) { return from <= age && age <= to; });
    };
    // The last twenty are the saves of the last twenty days, whatever their buckets hold.
    ASSERT_EQ(within(0, 19), std::min<std::int64_t>(day + 1, 20));
    ASSERT_EQ(within(20, 21), 0);
    ASSERT_LE(within(22, 28), 1);
    ASSERT_LE(within(29, 35), 1);
    ASSERT_EQ(within(36, 1000), 0);
  }
};

TEST_F(Life, FromInstallationToAYearOfUse) {
  setTimeZone("UTC0");
  const std::string bob = addUser("bob");
  save("installed");
  save("upgraded");

  // The upgrade was bad: back to the system as it was installed, keeping the homes.
  boot(kA + "@installed", "", "os_b");
  commit();
  EXPECT_THAT(history(), ElementsAre(kA, kA + "@upgraded", kB + "@installed"));
  EXPECT_EQ(homeOf("alice"), alice);

  // Then the homes turn out to be damaged too.
  const std::string c = "rpool/ROOT/os_c";
  boot(kB + "@installed", kRevert, "os_c");
  commit();
  const std::string reverted = homeOf("alice");
  EXPECT_NE(reverted, alice);
  EXPECT_EQ(sim.get(reverted, "mounted").value, "yes");
  EXPECT_EQ(sim.get(alice, "canmount").value, "noauto");

  // The first system again, which takes over the homes that are in use.
  boot(kA);
  commit();
  EXPECT_THAT(history(), ElementsAre(kA + "@installed", kA + "@upgraded", kB, c));
  EXPECT_EQ(homeOf("alice"), reverted);
  EXPECT_EQ(tags(reverted), c + "," + kA);
  EXPECT_EQ(tags(alice), kB);

  const auto asked = machines->RemoveState(ctx, "installed", "", false, false);
  ASSERT_TRUE(!asked && asked.error().Is<ErrStateRemovalNeedsConfirmation>()) << outcome(asked);
  must(machines->RemoveState(ctx, "installed", "", true, false));
  EXPECT_THAT(history(), ElementsAre(kA + "@upgraded"));
  EXPECT_EQ(tags(reverted), kA);
  EXPECT_EQ(tags(bob), "");

  configure(R"(
history:
  gcstartafter: 1
  keeplast: 20
  gcrules:
    - {name: PreviousDay, buckets: 1, bucketlength: 1, samplesperbucket: 3}
    - {name: PreviousWeek, buckets: 5, bucketlength: 1, samplesperbucket: 1}
    - {name: PreviousMonth, buckets: 4, bucketlength: 7, samplesperbucket: 1}
)");
  must(machines->Reload(ctx));
  for (std::int64_t day = 0; day < 365; ++day) {
    wait(kDay);
    must(machines->CreateSystemSnapshot({}, ""));
    must(machines->GC({}, false));
    ASSERT_NO_FATAL_FAILURE(expectRetentionKept(day)) << "day " << day;
  }

  // Every state that is left is whole, and nothing is left of the others.
  EXPECT_THAT(history(), Contains(kA + "@upgraded"));
  for (const auto& [id, state] : model().current->History) {
    EXPECT_EQ(state.getDatasetsWithUsers().size(), 6) << id;
  }
  const auto automatic = [](const std::string& name) { return name.contains("@autovesk_"); };
  EXPECT_EQ(std::ranges::count_if(sim.list(), automatic), 6 * ages().size());
}

}  // namespace
}  // namespace vesk::machines
