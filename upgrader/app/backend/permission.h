#pragma once

#include <gio/gio.h>

#include "upgrader/common/owned.h"
#include "upgrader/common/task.h"

namespace upgrader::backend {

/// This process's permission for one polkit action. The daemon checks its callers without asking
/// anybody, so the user authenticates here first and polkit retains the result.
class Permission {
 public:
  explicit Permission(const char* action) : action_(action) {}

  /// Has the user authenticate unless the action is allowed already. When the permission was not
  /// obtained it logs why and gives false.
  common::Task<bool> ensure();

 private:
  common::Task<> create();
  common::Task<> acquire();

  const char* action_;
  common::Object<GPermission> permission_;
};

}  // namespace upgrader::backend
