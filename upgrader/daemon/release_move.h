#pragma once

#include <optional>
#include <string>

// A run that moves the system to another release notes the move before it rewrites the sources,
// and forgets it once the old release's packages are cleaned up. A run that is cut short in
// between leaves the note, and the next run to that release takes the move up where it stopped:
// by then the running system may report the new release already.
namespace upgrader::daemon::release_move {

/// Throws when the note cannot be written.
void begin(const std::string& from_codename, const std::string& to_codename);

/// The release that an unfinished move to this one started from.
std::optional<std::string> unfinished_from(const std::string& to_codename);

/// A note that cannot be removed is logged.
void finish();

}  // namespace upgrader::daemon::release_move
