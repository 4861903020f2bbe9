#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace upgrader::daemon::apt {

/// The name in "name=version", without white space around it.
std::string package_name_only(std::string_view entry);

/// Package names in the order in which they came, each once.
class PackageNames {
 public:
  PackageNames() = default;
  explicit PackageNames(const std::vector<std::string>& entries) { add(entries); }

  /// Takes only the name of an entry, and nothing of one that has none.
  void add(const std::string& entry);
  void add(const std::vector<std::string>& entries);

  bool contains(const std::string& name) const { return known_.contains(name); }
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
  std::unordered_set<std::string> known_;
};

/// What the package service says that a transaction involves. An entry may carry "=version".
struct Dependencies {
  std::vector<std::string> install;
  std::vector<std::string> reinstall;
  std::vector<std::string> remove;
  std::vector<std::string> purge;
  std::vector<std::string> upgrade;
  std::vector<std::string> downgrade;
  std::vector<std::string> keep;
};

/// What one commit asks of the package service.
struct CommitPackagesList {
  /// The changes of a simulated upgrade, without the `withheld` new packages and with
  /// `also_install`.
  static CommitPackagesList for_upgrade(const Dependencies& upgrade, const PackageNames& withheld,
                                        const std::vector<std::string>& also_install);

  PackageNames install;
  PackageNames reinstall;
  PackageNames remove;
  PackageNames purge;
  PackageNames upgrade;
  PackageNames downgrade;
};

}  // namespace upgrader::daemon::apt
