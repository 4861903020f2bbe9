/*
 * Checks that phrases added to an error build its message from the inside out while its kind stays
 * reachable. The helper open makes a value or a failure, read wraps it once, and a test may wrap
 * it again.
 */
#include "vesk/i18n/messages.h"

#include <gtest/gtest.h>

#include "vesk/base/context.h"

namespace vesk {
namespace {

struct Busy {
  std::string dataset;
};

Result<std::unique_ptr<int>> open(bool busy) {
  if (busy) return Error("busy").WithKind(Busy{"rpool"}).WithDetail("EBUSY");
  return std::make_unique<int>(7);
}

// The pointer can only be moved, so Wrap has to pass a success through without copying it.
Result<int> read(bool busy) { return *VESK_TRY(Wrap(open(busy), "couldn't open %q: ", "rpool")); }

TEST(Wrap, LetsAValueThroughAndTellsAnErrorsStory) {
  EXPECT_EQ(read(false).value(), 7);

  // The 2 goes to %d, and the %v left over takes the error itself.
  const Error error = Wrap(read(true), "100%% of %d failed: %v.", 2).error();
  EXPECT_EQ(error.Message(), R"(100% of 2 failed: couldn't open "rpool": busy.)");
  EXPECT_EQ(error.As<Busy>()->dataset, "rpool");
  EXPECT_FALSE(error.Is<Cancellation>());
}

TEST(Wrap, FollowsErrorFormatUnlessThePhraseHasItsOwnVerb) {
  SetDetailedErrors(true);
  EXPECT_EQ(Wrap(open(true), "failed: ").error().Message(), "failed: busy (EBUSY)");
  EXPECT_EQ(Wrap(open(true), "failed: %v").error().Message(), "failed: busy");
  // The setting is process-wide and would change messages in later tests.
  SetDetailedErrors(false);
}

TEST(Fail, KeepsACauseOnlyForTheWrappingVerb) {
  EXPECT_TRUE(Fail("denied: %w", CancellationError()).Is<Cancellation>());
  EXPECT_FALSE(Fail("denied: %v", CancellationError()).Is<Cancellation>());
}

}  // namespace
}  // namespace vesk
