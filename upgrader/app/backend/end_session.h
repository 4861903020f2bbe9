#pragma once

/// Ends the session through GNOME's session manager if that was running at the first call, else
/// through XFCE's, else through logind. A failure is only logged, and the next way is not tried.
namespace upgrader::backend::end_session {

void log_out();
void restart();

}  // namespace upgrader::backend::end_session
