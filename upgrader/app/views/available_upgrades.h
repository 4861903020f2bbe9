#pragma once

#include "upgrader/app/backend/upgrade_option.h"
#include "upgrader/app/views/view.h"
#include "upgrader/app/widgets/header_bar.h"

namespace upgrader::views {

/// Names the running system and lists the upgrades on offer.
class AvailableUpgrades : public View {
 public:
  AvailableUpgrades(widgets::HeaderBar& header_bar, const Glib::ustring& current_os_name,
                    const backend::UpgradeOptions& options);

  /// The options of the chosen version: one at least.
  widgets::Signal<void(backend::UpgradeOptions)> upgrade_selected;
};

}  // namespace upgrader::views
