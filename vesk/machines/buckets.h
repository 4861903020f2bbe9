#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vesk/base/context.h"
#include "vesk/config/config.h"
#include "vesk/machines/clock.h"

namespace vesk::machines {

/// A stretch of time. It holds the states that are not older than `start` and that no newer bucket
/// holds, and retains `samples` of them.
struct Bucket {
  static constexpr std::int64_t kKeepAll = -1;

  Time start;
  Time end;
  std::int64_t samples = 0;

  std::string String() const;
};

/// Cuts all time into buckets, newest first: one that keeps everything, those of the rules, and one
/// that reaches back to kZeroTime and keeps nothing.
std::vector<Bucket> computeBuckets(const Context& ctx, Time now, const config::HistoryRules& rules);

}  // namespace vesk::machines
