/*
 * Checks which states survive when a bucket holds more than it may keep, and how history rules are
 * cut into buckets of time. Entries become states by way of Layout, selectStatesToRemove picks the
 * ones to go, and survivors turns its answer into the positions that stay. Small random inputs are
 * compared exactly with bestSubset, which finds the optimum by brute force; large ones are only
 * held to a bound on distance. Entries are listed newest first throughout.
 */
#include "vesk/machines/selection.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "vesk/machines/buckets.h"
#include "vesk/tests/machines/support.h"

namespace vesk::machines {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

struct Entry {
  std::int64_t time;
  bool keep = false;
};

/// The positions of the entries that stay.
std::vector<std::size_t> survivors(std::int64_t samples, const std::vector<Entry>& entries,
                                   const Context& ctx = {}) {
  Layout layout;
  // A deque, because the bucket holds pointers to its elements: emplace_back leaves those
  // addresses valid, where a growing vector would move the states.
  std::deque<State> states;
  std::vector<StateWithKeep> bucket;
  for (const auto& [time, keep] : entries) {
    // The dataset's name is its position in entries, which is read back from the state's ID below.
    auto& root = layout.add(std::to_string(states.size()), "/");
    root.LastUsed = time;
    bucket.push_back({&states.emplace_back(root), keep});
  }
  std::vector<std::size_t> positions(entries.size());
  std::iota(positions.begin(), positions.end(), 0);
  // Erases by value and not by index, so that earlier removals do not shift the later ones.
  for (const State* state : selectStatesToRemove(ctx, samples, bucket)) {
    std::erase(positions, std::stoul(state->ID));
  }
  return positions;
}

// How far the mean time of the chosen positions lies from the midpoint between the first and last
// entries. It needs sorted entries and at least one position, as it divides by their number.
double distance(const std::vector<Entry>& entries, const std::vector<std::size_t>& positions) {
  double sum = 0;
  for (const auto position : positions) sum += static_cast<double>(entries[position].time);
  const auto middle = static_cast<double>(entries.front().time + entries.back().time) / 2;
  return std::abs(sum / static_cast<double>(positions.size()) - middle);
}

/// Tries every subset, as a bit mask.
std::vector<std::size_t> bestSubset(std::size_t samples, const std::vector<Entry>& entries) {
  const auto kept = static_cast<std::size_t>(std::ranges::count(entries, true, &Entry::keep));
  std::vector<std::pair<double, std::vector<std::size_t>>> subsets;
  for (unsigned mask = 0; mask < 1U << entries.size(); ++mask) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Entries marked keep join every subset, so several masks can give the same positions. The
      // duplicates do not change the minimum.
      if (entries[i].keep || (mask >> i & 1) != 0) positions.push_back(i);
    }
    // Marked entries stay even beyond samples, and no more can stay than there are: with 2 marked
    // of 5, samples 0 asks for 2 positions and samples 6 for 5.
    if (positions.size() != std::clamp(samples, kept, entries.size())) continue;
    subsets.emplace_back(positions.empty() ? 0 : distance(entries, positions), positions);
  }
  // Pairs compare by distance and then by positions, so a tie goes to the lowest positions, the
  // newest entries. The selection has to break ties in the same way.
  return std::ranges::min(subsets).second;
}

TEST(Selection, KeepsWhatIsClosestToTheMiddle) {
  Requester requester("debug");
  // The middle of 400 and 100 is 250. Keeping 200 is 50 off, while keeping 400 or 100 is 150 off,
  // as the logged line for 100 shows.
  EXPECT_THAT(survivors(1, {{400}, {200}, {100}}, requester.ctx), ElementsAre(1));
  EXPECT_THAT(requester.received, HasSubstr("    2 - 2:100 100 100.000 150.000"));
  EXPECT_THAT(requester.received, HasSubstr("Best solution: dist=50.000 toPlace[1] = [ 1:200 ]"));

  // 100 must stay, and only 400 brings the mean to 250 exactly. In the next line every pair is
  // equally good, so the first two stay.
  EXPECT_THAT(survivors(2, {{400}, {300}, {200}, {100, true}}), ElementsAre(0, 3));
  EXPECT_THAT(survivors(2, {{7}, {7}, {7}, {7}}), ElementsAre(0, 1));
}

TEST(Selection, AgreesWithTryingEverySubset) {
  std::mt19937 random(1);
  for (int round = 0; round < 1000; ++round) {
    std::vector<Entry> entries(1 + random() % 9);
    // With just 12 different times for up to 9 entries, equal times and tied distances are common.
    for (auto& entry : entries) entry = {1'700'000'000 + int(random() % 12), random() % 4 == 0};
    std::ranges::sort(entries, std::greater(), &Entry::time);
    const std::size_t samples = random() % (entries.size() + 2);
    ASSERT_EQ(survivors(std::int64_t(samples), entries), bestSubset(samples, entries)) << round;
  }
}

TEST(Selection, IsNearlyBestWhereThereAreTooManySubsets) {
  // Most states are recent, so that an even spread alone is days off.
  std::vector<Entry> entries;
  // The times reach back 999 * 999 seconds, about eleven and a half days, with gaps that grow with
  // age.
  for (int i = 0; i < 1000; ++i) entries.push_back({1'700'000'000 - i * i, i == 3});
  for (const std::size_t samples : {20, 100}) {
    const auto positions = survivors(std::int64_t(samples), entries);
    EXPECT_EQ(positions.size(), samples);
    EXPECT_THAT(positions, testing::Contains(3));
    EXPECT_LT(distance(entries, positions), 60);
    EXPECT_EQ(positions, survivors(std::int64_t(samples), entries));
  }
}

Names describe(const std::vector<Bucket>& buckets) {
  Names lines;
  for (const auto& bucket : buckets) lines.push_back(bucket.String());
  return lines;
}

TEST(Buckets, CountWholeDaysBackFromLocalMidnight) {
  setTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
  // This is 12:00 in summer time, on the day the clocks went forward. Midnight was 11 hours
  // earlier and not 12, so counting in steps of 24 hours from noon would miss it.
  const Time noon_after_the_clocks_changed(std::chrono::seconds(1'711'879'200));
  // After its name, a rule gives the number of buckets, the days in each and the samples to keep.
  // The weeks rule makes two buckets of 7 days, and the rule with 0 buckets makes none and moves
  // no later start.
  const config::HistoryRules rules{
      .GCStartAfter = 1, .GCRules = {{"day", 1, 1, 3}, {"none", 0, 5, 9}, {"weeks", 2, 7, 1}}};
  EXPECT_THAT(describe(computeBuckets({}, noon_after_the_clocks_changed, rules)),
              ElementsAre("start: 2024-03-30 00:00:00 end:2024-03-31 12:00:00 samples: -1",
                          "start: 2024-03-29 00:00:00 end:2024-03-30 00:00:00 samples: 3",
                          "start: 2024-03-22 00:00:00 end:2024-03-29 00:00:00 samples: 1",
                          "start: 2024-03-15 00:00:00 end:2024-03-22 00:00:00 samples: 1",
                          "start: 0001-01-01 00:00:00 end:2024-03-15 00:00:00 samples: 0"));
}

TEST(Buckets, TakeHugeNumbersAsForEver) {
  constexpr auto kHuge = std::numeric_limits<std::int64_t>::max();
  const Time now(std::chrono::seconds(1'700'000'000));
  EXPECT_EQ(computeBuckets({}, now, {.GCStartAfter = kHuge}).front().start, kZeroTime);

  const auto buckets = computeBuckets({}, now, {.GCRules = {{"all", kHuge, kHuge, 5}}});
  // The huge count still gives one bucket, since the first already reaches back to the zero time.
  // The other two are the recent one before it and the closing one after it.
  ASSERT_EQ(buckets.size(), 3);
  EXPECT_EQ(buckets[1].start, kZeroTime);
  EXPECT_EQ(buckets[1].samples, 5);
}

}  // namespace
}  // namespace vesk::machines
