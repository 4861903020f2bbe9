/*
 * Runs Authorizer on a process record written under a temporary root, with a function in the place
 * of polkit that notes its subject in asked_ and returns answer_. A test prepares the record and
 * the answer first, then compares the verdict as text: "allowed" or the message of the refusal. An
 * empty asked_ shows that the decision fell before polkit was consulted.
 */
#include "vesk/authorizer/authorizer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "vesk/base/format.h"

namespace vesk::authorizer {
namespace {

constexpr pid_t kPid = 42;
// What stands between the process name and the start time: the state letter and 18 numbers. The
// start time, field 22 of the record, can be appended directly.
constexpr const char* kFieldsBeforeStartTime = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 ";

/// The cases that a real process table and polkit cannot be made to give; the rest is tested
/// against them, in daemon/test_permissions.py.
class Authorizing : public testing::Test {
 protected:
  // Some tests write no record. remove_all does not mind a missing directory.
  void TearDown() override { std::filesystem::remove_all(root_); }

  void setStat(const std::string& record) {
    std::filesystem::create_directories(root_ + "proc/42");
    std::ofstream(root_ + "proc/42/stat") << record;
  }

  std::string verdict(const Context& ctx, Action action) {
    const Authorizer authorizer{.authority =
                                    [&](const Context&, const Subject& subject, const char*) {
                                      asked_ = subject;
                                      return answer_;
                                    },
                                .root = root_};
    const auto allowed = authorizer.IsAllowedFromContext(ctx, action);
    return allowed ? "allowed" : allowed.error().Message();
  }

  static Context caller(uid_t uid) { return Context().With(rpc::PeerCredsInfo{uid, kPid}); }

  // The process ID keeps test runs at the same time apart. The path ends in a slash, as names are
  // simply appended to it.
  const std::string root_ = Sprintf("%sauthorizer-%d/", testing::TempDir(), getpid());
  Result<bool> answer_ = true;
  std::optional<Subject> asked_;
};

TEST_F(Authorizing, AProcessCannotForgeItsStartTimeThroughItsName) {
  // The process name here contains ")" and a full set of fields. A parser that stops at the first
  // ")" would read 7 as the start time; the real one follows the last ")" and is the largest value
  // that fits.
  setStat(Sprintf("42 (x)%s7 (y)%s18446744073709551615 20\n", kFieldsBeforeStartTime,
                  kFieldsBeforeStartTime));
  EXPECT_EQ(verdict(caller(1000), Action::kSystemWrite), "allowed");
  ASSERT_TRUE(asked_);
  EXPECT_EQ(asked_->start_time, UINT64_MAX);
  EXPECT_EQ(asked_->pid, kPid);
  EXPECT_EQ(asked_->uid, 1000);
}

TEST_F(Authorizing, AnUnreadableProcessRecordIsARefusal) {
  // Root is allowed with no record in place, so its start time is not needed.
  EXPECT_EQ(verdict(caller(0), Action::kSystemWrite), "allowed");
  EXPECT_TRUE(verdict(caller(1000), Action::kSystemWrite)
                  .starts_with("Permission denied: Couldn't open stat file for process: "));

  for (const auto& [record, cause] : std::initializer_list<std::pair<std::string, std::string>>{
           {"42 (x", "missing )"},
           {"42 (x)", ") at the end"},
           {"42 (x) ", "less fields than required"},
           {"42 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", "less fields than required"},
           {Sprintf("42 (x)%s-1 20", kFieldsBeforeStartTime), R"(parsing "-1": invalid syntax)"},
       }) {
    setStat(record);
    EXPECT_EQ(verdict(caller(1000), Action::kSystemWrite),
              "Permission denied: Couldn't determine start time of client process: "
              "parsing error: " +
                  cause);
  }
  // None of the calls above, not even root's, got as far as asking polkit.
  EXPECT_FALSE(asked_);
}

TEST_F(Authorizing, WhateverIsMissingOrBrokenIsARefusal) {
  // Without the caller's credentials even an action that is always allowed is refused. Likewise,
  // root needs a user name attached for an action on user data.
  EXPECT_EQ(verdict({}, Action::kAlwaysAllowed),
            "Permission denied: Context request doesn't have grpc peer creds informations.");
  EXPECT_EQ(verdict(caller(0), Action::kUserWrite),
            "Permission denied: Request to act on user dataset should have a user name attached");

  // The record is valid here, so that the refusal can only come from the failing polkit call.
  setStat(Sprintf("42 (x)%s7 20\n", kFieldsBeforeStartTime));
  answer_ = Error("no such name");
  EXPECT_EQ(verdict(caller(1000), Action::kSystemList),
            "Permission denied: Call to polkit failed: no such name");
}

}  // namespace
}  // namespace vesk::authorizer
