/*
 * Reduces package entries to bare names and builds the lists of one commit from what a simulated
 * upgrade announced.
 */
#include "upgrader/daemon/apt/package_lists.h"

#include "upgrader/daemon/text.h"

namespace upgrader::daemon::apt {

std::string package_name_only(std::string_view entry) {
  // Without an '=', find gives npos and substr takes the whole entry; " foo =1.2" gives "foo".
  return std::string(trim(entry.substr(0, entry.find('='))));
}

void PackageNames::add(const std::string& entry) {
  auto name = package_name_only(entry);
  // The set tells whether a name is new, the vector keeps the order. insert copies the name, so it
  // can still be moved afterwards.
  if (!name.empty() && known_.insert(name).second) names_.push_back(std::move(name));
}

void PackageNames::add(const std::vector<std::string>& entries) {
  for (const auto& entry : entries) add(entry);
}

CommitPackagesList CommitPackagesList::for_upgrade(const Dependencies& upgrade,
                                                   const PackageNames& withheld,
                                                   const std::vector<std::string>& also_install) {
  PackageNames install;
  for (const auto& entry : upgrade.install) {
    if (!withheld.contains(package_name_only(entry))) install.add(entry);
  }
  // Added after the filter, so a package named here is installed even if it is withheld.
  install.add(also_install);
  return {.install = std::move(install),
          .reinstall = PackageNames(upgrade.reinstall),
          .remove = PackageNames(upgrade.remove),
          .purge = PackageNames(upgrade.purge),
          .upgrade = PackageNames(upgrade.upgrade),
          .downgrade = PackageNames(upgrade.downgrade)};
}

}  // namespace upgrader::daemon::apt
