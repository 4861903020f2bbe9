/*
 * Refreshes the cache first, so that the simulated upgrade after it sees the newest packages, and
 * packs the answer into the UpdatesFound signal.
 */
#include "upgrader/daemon/updates_checker.h"

#include <glibmm/error.h>

#include <algorithm>

#include "upgrader/common/log.h"
#include "upgrader/daemon/apt/transaction.h"

namespace upgrader::daemon {

common::Task<Signal> UpdatesChecker::run() {
  co_return Signal{"UpdatesFound", common::pack(co_await check_has_updates())};
}

common::Task<bool> UpdatesChecker::check_has_updates() {
  try {
    co_await apt::Transaction::update().run(timer_);
    const auto upgrade = co_await apt::Transaction::upgrade().simulate(timer_);
    // The simulation installs nothing. The name may stand anywhere in an entry.
    co_return std::ranges::any_of(upgrade.dependencies.upgrade, [](const std::string& entry) {
      return entry.contains("tirel-os-upgrader");
    });
  } catch (const Glib::Error& error) {
    common::log_critical(error);
    co_return false;
  }
}

}  // namespace upgrader::daemon
