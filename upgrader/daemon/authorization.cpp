/*
 * Asks polkit for a decision about a bus name and turns every outcome, failures included, into yes
 * or no.
 */
#include "upgrader/daemon/authorization.h"

#include <polkit/polkit.h>

#include "upgrader/common/error.h"
#include "upgrader/common/log.h"
#include "upgrader/common/owned.h"

namespace upgrader::daemon {

bool sender_is_authorized(const char* action_id, const char* sender) {
  using common::checked;
  using common::Object;
  try {
    const Object<PolkitAuthority> authority(checked(polkit_authority_get_sync, nullptr));
    const Object<PolkitSubject> subject(polkit_system_bus_name_new(sender));
    const Object<PolkitAuthorizationResult> result(
        checked(polkit_authority_check_authorization_sync, authority.get(), subject.get(),
                action_id, nullptr, POLKIT_CHECK_AUTHORIZATION_FLAGS_NONE, nullptr));
    // When polkit would grant the action only after authentication, the result is a challenge and
    // not an authorization, so the answer is no.
    return polkit_authorization_result_get_is_authorized(result.get()) != 0;
  } catch (const Glib::Error& error) {
    common::log_warning(error);
    // A failed call must count as a refusal, since the caller sees only the bool and not the
    // error.
    return false;
  }
}

}  // namespace upgrader::daemon
