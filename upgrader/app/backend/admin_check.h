#pragma once

#include "upgrader/common/owned.h"

using ActUser = struct _ActUser;

namespace upgrader::backend {

/// The user's account type, which AccountsService looks up in the background.
class AdminCheck {
 public:
  AdminCheck();

  /// True until the account has loaded. This only spares a standard user a password dialog that
  /// cannot help: polkit is what guards the upgrade.
  bool is_admin() const;

 private:
  common::Object<ActUser> user_;
};

}  // namespace upgrader::backend
