/*
 * Trims its own copy of the list in place; with no test upgrade in it, the erased range is empty.
 */
#include "upgrader/app/backend/upgrade_option.h"

#include <algorithm>

namespace upgrader::backend {

UpgradeOptions offered_options(UpgradeOptions options, bool show_test_upgrades) {
  if (!show_test_upgrades) {
    options.erase(std::ranges::find_if(options, &UpgradeOption::beta), options.end());
  }
  return options;
}

}  // namespace upgrader::backend
