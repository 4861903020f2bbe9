#pragma once

#include "upgrader/app/backend/upgrade.h"
#include "upgrader/app/views/view.h"
#include "upgrader/app/widgets/header_bar.h"

namespace upgrader::views {

/// The last view before the run: what the upgrade means for the user, and what it will remove.
class Ready : public View {
 public:
  Ready(widgets::HeaderBar& header_bar, const backend::Upgrade& upgrade,
        const backend::ChecksPassed& checks);

  widgets::Signal<void()> cancelled;
  widgets::Signal<void()> confirm_upgrade;
};

}  // namespace upgrader::views
