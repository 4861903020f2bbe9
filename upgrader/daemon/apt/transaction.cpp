/*
 * Describes work for the package service as a method name with packed arguments, and carries it
 * out with retries. The factories check and pack their input at once, so bad input throws before
 * anything is sent. simulate and run both lead to carry_out, which makes a new Attempt for each
 * try. Their task uses this object and the timer by reference, so both must outlive it.
 */
#include "upgrader/daemon/apt/transaction.h"

#include "upgrader/common/error.h"
#include "upgrader/daemon/apt/attempt.h"
#include "upgrader/daemon/apt/source_line.h"

namespace upgrader::daemon::apt {
namespace {

using common::pack;
using common::Task;

constexpr std::chrono::seconds kRetryDelay(5);

common::Variant pack_names(const std::vector<std::string>& entries) {
  // Versions and duplicates go here: {"foo=1.2", "foo"} becomes one "foo". A list of entries
  // without names, such as {"", "=1.2"}, ends up empty and is refused too.
  const PackageNames packages(entries);
  if (packages.names().empty()) {
    throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT, "Invalid package list provided");
  }
  return pack(packages.names());
}

}  // namespace

Transaction Transaction::update() { return {"UpdateCache", pack()}; }
Transaction Transaction::upgrade() { return {"UpgradeSystem", pack(/*safe_mode*/ true)}; }
Transaction Transaction::dist_upgrade() { return {"UpgradeSystem", pack(/*safe_mode*/ false)}; }
Transaction Transaction::clean() { return {"Clean", pack()}; }

Transaction Transaction::commit(const CommitPackagesList& packages) {
  // The service tells the six lists apart by position alone, so their order must stay. Unlike in
  // pack_names, empty lists are allowed.
  return {"CommitPackages",
          pack(packages.install.names(), packages.reinstall.names(), packages.remove.names(),
               packages.purge.names(), packages.upgrade.names(), packages.downgrade.names())};
}

Transaction Transaction::install(const std::vector<std::string>& packages) {
  return {"InstallPackages", pack_names(packages)};
}

Transaction Transaction::remove(const std::vector<std::string>& packages) {
  return {"RemovePackages", pack_names(packages)};
}

Transaction Transaction::add_repo(const AptRepository& repository) {
  const SourceLine line(repository.source_line);
  if (!line.is_repo()) {
    throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT, "Invalid source line provided");
  }
  return {"AddRepository", pack(line.type(), line.uri(), line.dist(), line.components(),
                                line.comment(), repository.file_name)};
}

Task<Report> Transaction::simulate(common::Timer& timer, Observer observer) const {
  return carry_out(Mode::kSimulate, timer, std::move(observer));
}

Task<Report> Transaction::run(common::Timer& timer, Observer observer) const {
  return carry_out(Mode::kRun, timer, std::move(observer));
}

Task<Report> Transaction::carry_out(Mode mode, common::Timer& timer, Observer observer) const {
  // The first try is not a retry: with 10 retries there are up to 11 attempts, and with 0 there is
  // still one.
  for (int retries_left = retries_;; --retries_left) {
    try {
      Attempt attempt(method_, arguments_, observer, timer);
      co_return co_await (mode == Mode::kRun ? attempt.run() : attempt.simulate());
    } catch (const TransientError&) {
      if (retries_left <= 0) throw;
    }
    // C++ forbids co_await inside a catch handler, so the wait stands after it. By then the failed
    // attempt has been destroyed.
    co_await timer.nap(kRetryDelay);
    observer.retrying();
  }
}

}  // namespace upgrader::daemon::apt
