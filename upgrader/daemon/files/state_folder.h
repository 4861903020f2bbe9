#pragma once

#include <optional>
#include <string>

#include "upgrader/daemon/files/descriptor.h"

namespace upgrader::daemon::files {

/// /var/lib/tirel-os-upgrader, where the daemon keeps the notes that outlive a check or a run.
inline constexpr const char* kStateFolder = "/var/lib/tirel-os-upgrader";

/// The state folder, never a link in its place. With `make` it is made if missing and set to 0755,
/// whatever the file-creation mask: a user who could write there could choose what root removes.
/// None when it is missing and not to be made. Failures throw.
std::optional<Descriptor> open_state_folder(bool make);

/// Whether a file of the state folder can only have been written by this user: a regular file that
/// it owns and that neither its group nor others may write.
bool is_own_state_file(const Descriptor& file);

}  // namespace upgrader::daemon::files
