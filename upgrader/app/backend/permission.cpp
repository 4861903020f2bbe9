#include "upgrader/app/backend/permission.h"

#include <polkit/polkit.h>

#include "upgrader/common/error.h"
#include "upgrader/common/gio_async.h"
#include "upgrader/common/log.h"

namespace upgrader::backend {

using common::Task;

Task<bool> Permission::ensure() {
  try {
    if (!permission_) co_await create();
    if (!g_permission_get_allowed(permission_.get())) co_await acquire();
    co_return true;
  } catch (const Glib::Error& error) {
    common::log_warning(error);
    co_return false;
  }
}

Task<> Permission::create() {
  constexpr PolkitSubject* kThisProcess = nullptr;
  const auto created = co_await common::gio_async(
      [this](auto... tail) { polkit_permission_new(action_, kThisProcess, tail...); });
  permission_.reset(common::checked(polkit_permission_new_finish, created.get()));
}

Task<> Permission::acquire() {
  const auto acquired = co_await common::gio_async(
      [this](auto... tail) { g_permission_acquire_async(permission_.get(), tail...); });
  common::checked(g_permission_acquire_finish, permission_.get(), acquired.get());
}

}  // namespace upgrader::backend
