/*
 * Turns a list of wanted changes into a libflatpak transaction and has a `Worker` carry it out or
 * only measure it. Both ways set up the remotes first, since `prepare` names them when it adds the
 * installs, and build the transaction from what is installed at that moment. A real run reports a
 * remote that fails and goes on, whereas a dry run throws and takes back the remotes it added.
 */
#include "upgrader/daemon/flatpak/transaction.h"

#include <algorithm>
#include <array>

#include "upgrader/common/error.h"
#include "upgrader/common/log.h"
#include "upgrader/daemon/flatpak/worker.h"

namespace upgrader::daemon::flatpak {
namespace {

using common::checked;
using common::Task;

/// The remotes that a dry run has added. They go when it does.
class TemporaryRemotes {
 public:
  // Only a reference is kept, so the installation must outlive this object.
  explicit TemporaryRemotes(const Installation& installation) : installation_(installation) {}
  TemporaryRemotes(const TemporaryRemotes&) = delete;
  TemporaryRemotes& operator=(const TemporaryRemotes&) = delete;

  ~TemporaryRemotes() {
    for (const auto& name : names_) {
      // Caught for each name, because an exception leaving a destructor would end the process, and
      // the remaining remotes must still be removed.
      try {
        installation_.remove_remote(name);
      } catch (const Glib::Error& error) {
        common::log_warning("Error while removing dry run remote: " + error.what().raw());
      }
    }
  }

  std::vector<std::string>& names() { return names_; }

 private:
  const Installation& installation_;
  std::vector<std::string> names_;
};

common::Object<FlatpakTransaction> prepare(const Transaction& wanted,
                                           const Installation& installation) {
  common::Object<FlatpakTransaction> transaction(
      checked(flatpak_transaction_new_for_installation, installation.get(), nullptr));
  flatpak_transaction_add_default_dependency_sources(transaction.get());

  const auto installed = installation.installed_ids();
  for (const auto& [remote, ref] : wanted.installs) {
    // libflatpak refuses to install a ref that is installed, or to uninstall one that is not.
    // Passing over both is what lets a transaction be repeated.
    if (installed.contains(ref)) continue;
    // For a "file://" location libflatpak would add an unsigned remote, which outlives a dry run.
    if (remote.contains('/')) {
      throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT, "Invalid remote name: " + remote);
    }
    checked(flatpak_transaction_add_install, transaction.get(), remote.c_str(), ref.c_str(),
            nullptr);
  }
  for (const auto& ref : wanted.uninstalls) {
    if (!installed.contains(ref)) continue;
    checked(flatpak_transaction_add_uninstall, transaction.get(), ref.c_str());
  }
  if (wanted.include_updates) {
    for (const auto& ref : installation.updatable_ids()) {
      // The two nulls ask for no particular subpaths and no particular commit.
      checked(flatpak_transaction_add_update, transaction.get(), ref.c_str(), nullptr, nullptr);
    }
  }
  return transaction;
}

}  // namespace

// The observer is taken by value so that it lives in the coroutine's frame; the worker keeps a
// pointer to it while the run is suspended.
Task<> Transaction::run(const Installation& installation, Observer observer) const {
  for (const auto& repository : repos) {
    try {
      installation.add_or_mend_remote(repository);
    } catch (const Glib::Error& error) {
      // Not fatal by itself, but an install from a remote that is still missing makes `prepare`
      // throw.
      observer.minor_error(error);
    }
  }
  Worker worker(prepare(*this, installation));
  co_await worker.run(observer);
}

Task<Sizes> Transaction::simulate(const Installation& installation,
                                  const std::string& remote_comment) const {
  // Declared before the worker, hence destroyed after it: the transaction is gone before its
  // remotes are removed.
  TemporaryRemotes added(installation);
  for (const auto& repository : repos) {
    // A remote whose name was taken is not recorded, so the cleanup leaves it alone.
    if (installation.add_remote(repository, remote_comment)) {
      added.names().push_back(repository.name);
    }
  }
  Worker worker(prepare(*this, installation));
  // The worker appends to this same list the remotes that libflatpak adds, which puts them under
  // the same cleanup.
  co_return co_await worker.measure(added.names());
}

bool is_transient(const Glib::Error& error) {
  constexpr std::array kLasting = {FLATPAK_ERROR_NEED_NEW_FLATPAK, FLATPAK_ERROR_OUT_OF_SPACE,
                                   FLATPAK_ERROR_WRONG_USER, FLATPAK_ERROR_PERMISSION_DENIED};
  // Errors of other domains, such as a failed download reported by GIO, count as transient too.
  return std::ranges::none_of(kLasting,
                              [&](int code) { return error.matches(FLATPAK_ERROR, code); });
}

}  // namespace upgrader::daemon::flatpak
