#pragma once

#include <functional>
#include <string>
#include <vector>

#include "upgrader/common/command.h"
#include "upgrader/daemon/apt/package_lists.h"

// What the package service cannot do is asked of apt's own commands. Each blocks until it has
// ended.
namespace upgrader::daemon::apt {

using CommandRunner = std::function<common::CommandResult(const std::vector<std::string>&)>;

/// Adds what installing and upgrading the packages would bring along, recommendations included. A
/// blacklisted package is never added. If apt-get refuses the request, nothing is.
CommitPackagesList packages_list_with_recommends(CommitPackagesList packages,
                                                 const PackageNames& blacklist,
                                                 const CommandRunner& run = common::run_command);

/// Throws, with apt's own words, when apt would refuse to change any package: after dpkg was
/// interrupted, its line says what to run. It asks `apt-get check`, which the package service's
/// simulation does not.
void check_package_system(const CommandRunner& run = common::run_command);

/// The packages that `autoremove` would remove.
std::vector<std::string> simulate_autoremove();

/// Removes the packages that nothing needs any longer.
void autoremove();

/// Those of the packages that are marked as installed automatically.
std::vector<std::string> automatic_of(const std::vector<std::string>& packages);

/// Marks installed packages as installed automatically, so that `autoremove` takes them once
/// nothing needs them.
void mark_automatic(const std::vector<std::string>& packages);

}  // namespace upgrader::daemon::apt
