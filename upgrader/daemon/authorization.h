#pragma once

namespace upgrader::daemon {

/// Asks polkit whether the owner of the bus name may perform the action, without ever prompting
/// anybody. Blocks. When polkit cannot be asked, that is logged and the answer is no.
bool sender_is_authorized(const char* action_id, const char* sender);

}  // namespace upgrader::daemon
