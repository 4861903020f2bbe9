/*
 * Turns history rules into adjoining stretches of time, walking back from now. Each new bucket
 * ends where the one before it starts, through a shared bound, and steps back stop at kZeroTime.
 */
#include "vesk/machines/buckets.h"

#include "vesk/log/log.h"

namespace vesk::machines {
namespace {

/// Stops at kZeroTime: a huge number of days means "for ever", and must not wrap round to a bucket
/// that keeps nothing.
Time daysBefore(Time time, std::int64_t days) {
  constexpr std::chrono::seconds kDay = std::chrono::hours(24);
  // Comparing whole days first avoids overflow in the product. If 10 days have passed since
  // kZeroTime, 11 gives kZeroTime and 10 is subtracted.
  return days > (time - kZeroTime) / kDay ? kZeroTime : time - days * kDay;
}

}  // namespace

std::string Bucket::String() const {
  return Sprintf("start: %s end:%s samples: %d", dateText(start), dateText(end), samples);
}

std::vector<Bucket> computeBuckets(const Context& ctx, Time now,
                                   const config::HistoryRules& rules) {
  std::vector<Bucket> buckets;
  Time bound = now;
  const auto add = [&](Time start, std::int64_t samples, MessageOf<3> line) {
    // Must precede the exchange below, which moves `bound` to the end of the next, older bucket.
    log::Debugf(ctx, line, longText(start), longText(bound), samples);
    buckets.push_back({.start = start, .end = std::exchange(bound, start), .samples = samples});
  };

  log::Debugf(ctx, Untranslated("calculating buckets"));
  add(daysBefore(midnightOf(now), rules.GCStartAfter), Bucket::kKeepAll,
      Untranslated("bucket keep all: start:%s, end:%s, samples:%d"));
  for (const auto& rule : rules.GCRules) {
    log::Debugf(ctx, Untranslated("Rule %s, buckets: %d, length, %d"), rule.Name, rule.Buckets,
                rule.BucketLength);
    // Ends early at kZeroTime, however many buckets the rule asks for, as further ones would span
    // nothing.
    for (std::int64_t count = 0; count < rule.Buckets && bound > kZeroTime; ++count) {
      add(daysBefore(bound, rule.BucketLength), rule.SamplesPerBucket,
          Untranslated("  -  start:%s end:%s samples:%d"));
    }
  }
  // Added even if a rule already reached kZeroTime; its start and end are then equal.
  add(kZeroTime, 0, Untranslated("bucket oldest: start:%s end:%s samples:%d"));
  return buckets;
}

}  // namespace vesk::machines
