#pragma once

#include "upgrader/app/backend/admin_check.h"
#include "upgrader/app/backend/http_client.h"
#include "upgrader/app/backend/inhibitor.h"
#include "upgrader/app/backend/network_check.h"
#include "upgrader/app/backend/permission.h"
#include "upgrader/app/backend/power_check.h"
#include "upgrader/app/backend/version_check.h"
#include "upgrader/common/daemon_interface.h"
#include "upgrader/common/timer.h"

namespace upgrader::backend {

/// What an upgrade needs from outside the process. The window makes it once, and it outlives every
/// view and every attempt.
struct Services {
  explicit Services(ToolkitInhibition toolkit) : inhibitor(std::move(toolkit), version.is_xfce()) {}

  AdminCheck admin;
  NetworkCheck network;
  PowerCheck power;
  VersionCheck version{describe_running_system()};
  Inhibitor inhibitor;
  Permission updates_permission{common::kCheckForUpdatesAction};
  Permission upgrade_permission{common::kUpgradeAction};
  HttpClient http;
  common::MainLoopTimer timer;
};

}  // namespace upgrader::backend
