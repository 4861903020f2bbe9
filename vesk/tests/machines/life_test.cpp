#include <algorithm>
#include <array>
#include <map>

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

  /// For each default bucket, how many states it has and how many the rules promise to leave.
  std::pair<std::vector<int>, std::vector<int>> census() const {
    constexpr std::array kOldestDay = {1, 2, 3, 4, 5, 6, 7, 14, 21, 28, 35, 9999};
    constexpr std::array kSamples = {9999, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    std::map<Time, std::string, std::greater<>> newest_first;
    for (const auto& [id, state] : model().current->History) newest_first[state.LastUsed()] = id;

    std::vector<int> present(kSamples.size()), promised(kSamples.size());
    for (int position = 0; const auto& [time, id] : newest_first) {
      const auto age = now() / kDay - unixSeconds(time) / kDay;
      const auto bucket = std::ranges::lower_bound(kOldestDay, age) - kOldestDay.begin();
      ++present[bucket];
      if (position++ < 20 || !id.contains("@autovesk_")) ++promised[bucket];
    }
    for (std::size_t i = 0; i < promised.size(); ++i) {
      promised[i] = std::min(present[i], std::max(promised[i], kSamples[i]));
    }
    return {present, promised};
  }
};

TEST_F(Life, FromInstallationToAYearOfUse) {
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
  std::vector<int> ever_filled(12);
  for (int day = 0; day < 365; ++day) {
    // Some days are busy, and for half of every other month nothing is collected.
    const int saves = day % 45 == 0 ? 24 : 1;
    for (int i = 0; i < saves; ++i) {
      wait(kDay / saves);
      must(machines->CreateSystemSnapshot({}, ""));
    }
    if (day % 60 > 45) continue;
    const auto promised = census().second;
    must(machines->GC({}, false));
    ASSERT_EQ(census().first, promised) << "day " << day;
    for (std::size_t i = 0; i < promised.size(); ++i) ever_filled[i] += promised[i];
  }
  EXPECT_THAT(ever_filled, Not(Contains(0)));

  // Every state that is left is whole, and nothing is left of the others.
  EXPECT_THAT(history(), Contains(kA + "@upgraded"));
  for (const auto& [id, state] : model().current->History) {
    EXPECT_EQ(state.getDatasetsWithUsers().size(), 6) << id;
  }
  const auto automatic = [](const std::string& name) { return name.contains("@autovesk_"); };
  EXPECT_EQ(std::ranges::count_if(sim.list(), automatic), 6 * (history().size() - 1));
}

}  // namespace
}  // namespace vesk::machines
