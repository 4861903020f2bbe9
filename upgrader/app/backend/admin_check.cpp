/*
 * Looks up the account of the process's real user id, and takes a reference of its own because the
 * manager's getter transfers none.
 */
#include "upgrader/app/backend/admin_check.h"

#include <act/act.h>
#include <unistd.h>

namespace upgrader::backend {

AdminCheck::AdminCheck()
    : user_(common::retain(
          act_user_manager_get_user_by_id(act_user_manager_get_default(), getuid()))) {}

bool AdminCheck::is_admin() const {
  return !act_user_is_loaded(user_.get()) ||
         act_user_get_account_type(user_.get()) == ACT_USER_ACCOUNT_TYPE_ADMINISTRATOR;
}

}  // namespace upgrader::backend
