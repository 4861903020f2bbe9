// Building the commit list of an upgrade takes time in proportion to its packages.

#include <cstdlib>
#include <string>

#include "testing/bench/bench.h"
#include "upgrader/daemon/apt/commands.h"
#include "upgrader/daemon/apt/transaction.h"

namespace {

namespace apt = upgrader::daemon::apt;

/// From the simulated upgrade, through apt-get's answer, to the arguments of the call. Half of the
/// packages are upgraded, a quarter are new and a quarter are recommended.
double seconds_for(std::size_t packages) {
  apt::Dependencies upgrade;
  apt::PackageNames blacklist;
  upgrader::common::CommandResult apt_get = {.succeeded = true};
  for (std::size_t i = 0; i < packages; ++i) {
    const auto name = "libpackage-number-" + std::to_string(i);
    const bool is_upgrade = i % 2 == 0;
    if (i % 4 != 3) (is_upgrade ? upgrade.upgrade : upgrade.install).push_back(name + "=2.0-1");
    if (i % 10 == 0) blacklist.add(name + "-extras");
    apt_get.output += "Inst " + name + (is_upgrade ? " [1.0-1]" : "") + " (2.0-1 vendal [amd64])\n";
  }
  const auto build = [&] {
    const auto list = apt::packages_list_with_recommends(
        apt::CommitPackagesList::for_upgrade(upgrade, blacklist, {}), blacklist,
        [&](const auto&) { return apt_get; });
    if (list.install.names().size() + list.upgrade.names().size() != packages) std::abort();
    apt::Transaction::commit(list);
  };
  return bench::seconds(std::to_string(packages) + " packages", build, {.repetitions = 20});
}

}  // namespace

int main() {
  const double small = seconds_for(3'000);
  bench::report("upgrader: commit list of 30,000 packages against 3,000",
                seconds_for(30'000) / small, 15);
}
