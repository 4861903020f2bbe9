#pragma once

#include <glibmm/error.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "upgrader/common/task.h"
#include "upgrader/daemon/flatpak/installation.h"
#include "upgrader/daemon/instructions.h"

namespace upgrader::daemon::flatpak {

/// The sums over the operations of a dry run, in bytes.
struct Sizes {
  std::uint64_t download = 0;
  std::uint64_t installed = 0;
};

/// What a caller may follow during a run. Both are called on the main loop.
struct Observer {
  /// With libflatpak's status text and the fraction of the whole run.
  std::function<void(const std::string&, double)> progress_changed;
  /// A remote could not be added, or an operation failed without ending the run.
  std::function<void(const Glib::Error&)> minor_error;
};

/// Changes to the system's applications. What is already as wanted is passed over, so a transaction
/// may be run again. libflatpak works on a thread of its own; failures are thrown on the main loop.
struct Transaction {
  common::Task<> run(const Installation& installation, Observer observer) const;
  /// Downloads and installs nothing. However it ends, the remotes that it added, each with the
  /// comment, are gone again.
  common::Task<Sizes> simulate(const Installation& installation,
                               const std::string& remote_comment) const;

  std::vector<FlatpakRepository> repos = {};
  std::vector<FlatpakPackage> installs = {};
  std::vector<std::string> uninstalls = {};
  bool include_updates = false;  ///< Also update every installed ref that has an update.
};

/// Whether trying again could help.
bool is_transient(const Glib::Error& error);

}  // namespace upgrader::daemon::flatpak
