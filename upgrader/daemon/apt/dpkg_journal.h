#pragma once

// dpkg notes each step of a change in its journal until the change is done. Apt will start no
// transaction while the journal holds one that was cut short.
namespace upgrader::daemon::apt {

/// Throws, with what to run, when dpkg was interrupted in the middle of a change.
void require_finished_dpkg();

}  // namespace upgrader::daemon::apt
