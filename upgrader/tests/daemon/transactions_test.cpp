// What transactions offer beyond the pipelines' use of them, on the fixture distribution.

#include <giomm/init.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "upgrader/daemon/apt/transaction.h"
#include "upgrader/daemon/flatpak/transaction.h"

namespace upgrader::daemon {
namespace {

using common::Task;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::Gt;
using testing::Le;

// Ends each nap at once and counts it, so a test can check how often a run waited without spending
// the time.
class CountingTimer : public common::Timer {
 public:
  Task<> nap(std::chrono::milliseconds /*interval*/) override {
    ++naps;
    co_return;
  }

  int naps = 0;
};

// Turns the end of a task into a value that error_of can watch: unset while the task runs, empty
// after success, the message after a Glib::Error.
template <typename T>
Task<> note_end(Task<T> task, std::optional<std::string>& error) {
  try {
    co_await task;
    error = "";
  } catch (const Glib::Error& thrown) {
    error = thrown.what();
  }
}

/// Runs the main loop until the task has ended. Gives its error's message, or the empty text.
template <typename T>
std::string error_of(Task<T> task) {
  Gio::init();
  std::optional<std::string> error;
  common::TaskScope scope;
  // `error` is declared before the scope, so it outlives the coroutine that holds a reference to
  // it.
  scope.spawn(note_end(std::move(task), error));
  while (!error) g_main_context_iteration(nullptr, TRUE);
  return *error;
}

TEST(AptTransaction, EachRunHasTheWholeRetryBudgetAndPassesOnWhatItHears) {
  // The five faults span both runs. With two retries a run makes three tries: the first run uses
  // up three faults and fails, the second meets the other two and succeeds on its last try.
  std::ofstream("/run/apt-service/faults")
      << R"([{"call": ["Run", "Clean"], "fault": "download", "times": 5}])";
  CountingTimer timer;
  auto clean = apt::Transaction::clean();
  clean.set_retries(2);
  EXPECT_EQ(error_of(clean.run(timer)), "error-package-download-failed: The mirror hung up");
  EXPECT_EQ(timer.naps, 2);

  std::vector<double> progress;
  std::vector<std::string> properties;
  const apt::Observer observer = {
      .progress_changed = [&](double fraction) { progress.push_back(fraction); },
      .property_changed = [&](const auto& name, auto*) { properties.push_back(name); }};
  EXPECT_EQ(error_of(clean.run(timer, observer)), "");
  // A 0 for each of the three tries, then 1 for the success. The two failed tries account for the
  // two changes of Error.
  EXPECT_THAT(progress, ElementsAre(0, 0, 0, 1));
  EXPECT_THAT(properties, Contains("Error").Times(2));

  // Both are refused while the transaction is being made, before there is anything to run.
  EXPECT_THROW(apt::Transaction::install({}), Glib::Error);
  EXPECT_THROW(apt::Transaction::remove({"=1"}), Glib::Error);
}

TEST(FlatpakTransaction, SharesProgressAmongOperationsAndUninstallsOnlyWhatIsThere) {
  const std::string sketch = "app/org.tirel.Sketch/x86_64/stable";
  const flatpak::Installation installation;
  std::vector<double> progress;
  const flatpak::Observer observer = {
      .progress_changed = [&](const auto&, double fraction) { progress.push_back(fraction); },
      .minor_error = [](const Glib::Error& error) { ADD_FAILURE() << error.what(); }};

  const flatpak::Transaction install = {
      .repos = {{"apps", "http://flatpak.tirel.example/apps.flatpakrepo"}},
      .installs = {{"apps", sketch}}};
  EXPECT_EQ(error_of(install.run(installation, observer)), "");
  EXPECT_TRUE(installation.installed_ids().contains(sketch));
  // The runtime has the first half and the application the second. Within each, libflatpak's
  // estimate may fall back.
  ASSERT_THAT(progress, Contains(AllOf(Gt(0), Le(0.5))));
  EXPECT_THAT(std::ranges::max(progress), AllOf(Gt(0.5), Le(1)));

  // The first ref is not installed. It must be passed over without even a minor error, which the
  // observer would turn into a test failure, and must not keep the second from being removed.
  const flatpak::Transaction remove = {.uninstalls = {"app/org.tirel.No/x86_64/stable", sketch}};
  EXPECT_EQ(error_of(remove.run(installation, observer)), "");
  // The runtime came along although only the application was named, and it stays when the
  // application goes.
  EXPECT_THAT(installation.installed_ids(), ElementsAre("runtime/org.tirel.Platform/x86_64/1"));
}

}  // namespace
}  // namespace upgrader::daemon
