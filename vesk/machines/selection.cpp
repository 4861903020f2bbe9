/*
 * Chooses which states of an overfull bucket go, so that the times of those that stay average
 * close to the middle of the bucket's span. selectStatesToRemove separates protected states from
 * candidates and puts the places left over into a Problem. Solve tries every combination where
 * that is affordable, and otherwise improves an even spread by swapping. The Solution holds the
 * indices of the candidates that stay, and the rest are returned for removal.
 */
#include "vesk/machines/selection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>

#include "vesk/log/log.h"

namespace vesk::machines {
namespace {

/// Trying every combination costs their number times their size: up to here, less than a second.
constexpr double kMostSteps = 1 << 28;

/// Every line, shown or not, is a message to the requester.
constexpr double kMostLoggedCombinations = 20'000;

/// Ascending indices into the candidates.
using Combination = std::vector<std::size_t>;

/// Choose `places` of the candidates' `times` to stay beside the protected states.
struct Problem {
  // In seconds, and parallel to the list of candidates in selectStatesToRemove: an index means the
  // same state in both.
  std::vector<std::int64_t> times;
  std::size_t places = 0;
  std::int64_t protected_sum = 0;
  double samples = 0;
  double middle = 0;

  std::int64_t sumOf(const Combination& combination) const {
    std::int64_t sum = 0;
    for (const auto index : combination) sum += times[index];
    return sum;
  }
  // The mean of all that stay, protected or chosen, since both together number `samples`. With a
  // protected sum of 100, chosen times of 50 and 30 and 3 samples it is 60.
  double mean(std::int64_t sum) const { return static_cast<double>(protected_sum + sum) / samples; }
  double distance(std::int64_t sum) const { return std::abs(mean(sum) - middle); }
};

struct Solution {
  Combination chosen;
  // Infinite, so that the first combination tried beats it.
  double distance = std::numeric_limits<double>::infinity();
  std::int64_t number = 0;  ///< Its place among the combinations that were tried.
};

/// In floating point, so that a number too great for use becomes inexact instead of wrapping round.
double binomial(std::size_t n, std::size_t r) {
  // Choosing r is the same as leaving out n - r, and the smaller one needs fewer rounds. Needs r
  // <= n, or the unsigned difference wraps round.
  r = std::min(r, n - r);
  double count = 1;
  for (std::size_t i = 1; i <= r; ++i) {
    // Each round ends on a binomial itself, so the division leaves no remainder while the numbers
    // are exact: for 5 over 2 the count goes 1, 4, 10.
    count = count * static_cast<double>(n - r + i) / static_cast<double>(i);
  }
  return count;
}

/// Steps to the next combination of `n` indices in lexicographic order. False after the last.
bool nextCombination(Combination& combination, std::size_t n) {
  for (std::size_t tail = 1; tail <= combination.size(); ++tail) {
    const auto at = combination.end() - static_cast<std::ptrdiff_t>(tail);
    // The index that is `tail` places from the end can be at most n - tail. The last one still
    // below its limit grows by one, and those after it follow on closely: with n = 5, {0, 3, 4}
    // becomes {1, 2, 3}.
    if (*at + tail < n) {
      std::iota(at, combination.end(), *at + 1);
      return true;
    }
  }
  return false;
}

void logCombination(const Context& ctx, const Problem& problem, const Combination& combination,
                    std::int64_t number) {
  std::string text = Sprintf("    %d - ", number);
  for (const auto index : combination) text += Sprintf("%d:%d ", index, problem.times[index]);
  const auto sum = problem.sumOf(combination);
  log::Debugf(ctx, Untranslated("%s%d %.3f %.3f"), text, sum, problem.mean(sum),
              problem.distance(sum));
}

Solution tryEveryCombination(const Context& ctx, const Problem& problem, bool logged) {
  Combination combination(problem.places);
  std::iota(combination.begin(), combination.end(), 0);
  Solution best;
  std::int64_t number = 0;
  do {
    const double distance = problem.distance(problem.sumOf(combination));
    // Strictly less, so of equally good combinations the first one tried wins.
    if (distance < best.distance) best = {combination, distance, number};
    if (logged) logCombination(ctx, problem, combination, number);
    ++number;
  } while (nextCombination(combination, problem.times.size()));
  return best;
}

/// Starts from candidates spread evenly over the bucket, and swaps each in turn for the spare one
/// that brings the mean closest to the middle.
Solution improveBySwapping(const Problem& problem) {
  constexpr int kRounds = 4;
  const auto& times = problem.times;
  // Ordered by time for the search below. The index keeps candidates with equal times apart.
  std::set<std::pair<std::int64_t, std::size_t>> spare;
  for (std::size_t index = 0; index < times.size(); ++index) spare.emplace(times[index], index);

  Combination chosen;
  for (std::size_t place = 0; place < problem.places; ++place) {
    // The middle of each of `places` equal slices: 10 candidates for 2 places give the indices 2
    // and 7. There are more candidates than places, so no index comes up twice.
    chosen.push_back((2 * place + 1) * times.size() / (2 * problem.places));
    spare.erase({times[chosen.back()], chosen.back()});
  }

  // What the chosen times should add up to: with a middle of 60, 3 samples and a protected sum of
  // 100, it is 80.
  const std::int64_t wanted =
      std::llround(problem.middle * problem.samples) - problem.protected_sum;
  std::int64_t sum = problem.sumOf(chosen);
  // Each swap changes the sum that the others have to complete, so one round may leave room for
  // better swaps.
  for (int round = 0; round < kRounds; ++round) {
    for (auto& index : chosen) {
      sum -= times[index];
      // Back among the spare ones before the search, so that it can win its own place again. It
      // also means that there is at least one to find.
      spare.emplace(times[index], index);
      // The best is either the first time that reaches the gap or the one just before it. For a
      // gap of 40 between spare times of 35 and 48, 35 wins, being 5 off instead of 8.
      auto best = spare.lower_bound({wanted - sum, 0});
      if (best == spare.end() ||
          (best != spare.begin() &&
           problem.distance(sum + std::prev(best)->first) < problem.distance(sum + best->first))) {
        --best;
      }
      index = best->second;
      sum += times[index];
      spare.erase(best);
    }
  }
  std::ranges::sort(chosen);
  return {.chosen = chosen, .distance = problem.distance(sum)};
}

Solution solve(const Context& ctx, const Problem& problem) {
  const double count = binomial(problem.times.size(), problem.places);
  // 10 of 20 make 184,756 combinations, which are all tried but too many to log. 15 of 30 make
  // over 155 million, which go to swapping.
  if (count * static_cast<double>(problem.places) > kMostSteps) return improveBySwapping(problem);
  return tryEveryCombination(
      ctx, problem, log::IsShown(ctx, log::Level::kDebug) && count <= kMostLoggedCombinations);
}

}  // namespace

std::vector<const State*> selectStatesToRemove(const Context& ctx, std::int64_t samples,
                                               const std::vector<StateWithKeep>& states) {
  log::Debugf(ctx, Untranslated("selecting list of states to remove"));
  if (samples >= std::ssize(states)) {
    log::Debugf(ctx, Untranslated("bucket has enough capacity to keep all the states"));
    return {};
  }

  Problem problem{.samples = static_cast<double>(samples)};
  std::vector<const State*> candidates;
  double oldest = std::numeric_limits<double>::infinity();
  double newest = -oldest;
  for (const auto& [state, keep] : states) {
    const std::int64_t time = unixSeconds(state->LastUsed());
    // Protected states count in the span as well, so the middle does not depend on which ones are
    // protected.
    oldest = std::min(oldest, static_cast<double>(time));
    newest = std::max(newest, static_cast<double>(time));
    if (keep) {
      problem.protected_sum += time;
    } else {
      candidates.push_back(state);
      problem.times.push_back(time);
    }
  }
  log::Debugf(ctx, Untranslated("Interval: %.2f - %.2f"), oldest, newest);

  const auto kept = std::ssize(states) - std::ssize(candidates);
  // Past this point at least one place is free, so neither the mean nor the even spread divides by
  // zero. Protected states may outnumber the samples; they stay all the same.
  if (kept >= samples) {
    log::Debugf(ctx, Untranslated("bucket is full, removing all non-keep states"));
    return candidates;
  }
  problem.places = static_cast<std::size_t>(samples - kept);
  problem.middle = oldest + 0.5 * (newest - oldest);
  log::Debugf(ctx, Untranslated("Existing n: %d, minDist: %.3f, barycenter: %.3f"), kept,
              newest - oldest, problem.middle);

  const Solution best = solve(ctx, problem);
  std::string line =
      Sprintf("Best solution: dist=%.3f toPlace[%d] = [ ", best.distance, best.number);
  for (const auto index : best.chosen) {
    line += Sprintf("%s:%d ", candidates[index]->ID, problem.times[index]);
    // Blanked rather than erased, as erasing would shift the indices still to come.
    candidates[index] = nullptr;
  }
  log::Debugf(ctx, Untranslated("%s]"), line);
  std::erase(candidates, nullptr);
  return candidates;
}

}  // namespace vesk::machines
