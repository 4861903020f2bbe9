#pragma once

#include <string>
#include <vector>

namespace upgrader::backend {

/// One upgrade that the web service offers.
struct UpgradeOption {
  std::string code;  ///< The target's version code, shared by its normal and minimal options.
  std::string name;  ///< For display. Plain text, never markup.
  bool minimal = false;
  bool beta = false;  ///< A test upgrade.

  bool operator==(const UpgradeOption&) const = default;
};

using UpgradeOptions = std::vector<UpgradeOption>;

/// What the user is shown of the service's options. Unless test upgrades are wanted, the list ends
/// before the first of them, whatever follows it.
UpgradeOptions offered_options(UpgradeOptions options, bool show_test_upgrades);

}  // namespace upgrader::backend
