/*
 * Checks that cancellation and values pass from a context to its descendants and not back.
 */
#include "vesk/base/context.h"

#include <gtest/gtest.h>

#include <thread>

namespace vesk {
namespace {

TEST(Context, CancellationGoesDownAndNeverUp) {
  const auto [parent, cancel_parent] = Context().WithCancel();
  const auto [child, cancel_child] = parent.WithCancel();
  // The context between these two is gone at once, and must still pass the signal on.
  const Context grandchild = parent.WithCancel().first.With(1).WithCancel().first;

  cancel_child();
  EXPECT_TRUE(child.Cancelled());
  EXPECT_FALSE(parent.Cancelled());
  EXPECT_FALSE(grandchild.Cancelled());

  cancel_parent();
  EXPECT_TRUE(grandchild.Cancelled());
  // A child made after the cancellation must start out cancelled.
  EXPECT_TRUE(parent.WithCancel().first.Cancelled());
}

TEST(Context, ChildrenKeepAndShadowValues) {
  const Context parent = Context().With(1).With(std::string("kept"));
  const Context child = parent.WithCancel().first.With(2);
  EXPECT_EQ(*child.Get<int>(), 2);
  EXPECT_EQ(*child.Get<std::string>(), "kept");
  EXPECT_EQ(*parent.Get<int>(), 1);
  // Values are looked up by type: the child's 2 hides the parent's 1 but not the string, and a
  // type never stored gives null.
  EXPECT_EQ(parent.Get<double>(), nullptr);
}

TEST(Context, ChildrenMayComeAndGoWhileAnotherThreadCancels) {
  for (int round = 0; round < 100; ++round) {
    const auto [parent, cancel] = Context().WithCancel();
    // Children are made and destroyed while this thread cancels. A lost signal would leave the
    // loop below running forever.
    const std::jthread canceller(cancel);
    while (!parent.WithCancel().first.Cancelled()) std::this_thread::yield();
  }
}

}  // namespace
}  // namespace vesk
