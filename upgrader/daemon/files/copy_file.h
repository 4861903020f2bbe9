#pragma once

#include <glibmm/error.h>

#include <functional>
#include <string>

namespace upgrader::daemon::files {

using MinorErrorHandler = std::function<void(const Glib::Error&)>;

/// Copies a file with its mode, making the directories above it. What exists is kept, without an
/// error, unless `overwrite` is set.
///
/// A destination that begins with "~" is that place in every directory of /home. The copy and the
/// directories down to it become the user's, and no symbolic link is followed there. What goes
/// wrong in one home goes to the handler, and the others are still served.
void copy_file(const std::string& source, const std::string& destination, bool overwrite,
               const MinorErrorHandler& on_minor_error);

}  // namespace upgrader::daemon::files
