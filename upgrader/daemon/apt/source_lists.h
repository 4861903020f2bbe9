#pragma once

#include <string>
#include <vector>

namespace upgrader::daemon::apt {

class SourceLine;

/// Points the system's source lists at another release, from any of the releases that they may
/// name, and, outside the main list, switches off the repositories that are not accepted. Returns
/// those, each as "deb LOCATION DIST main,contrib".
///
/// The first of `from_codenames` is the release that the move began from, and the others are those
/// that an unfinished move took the lists on to. A list that changes is kept under its path, a dot
/// and the suffix ("save" for an empty one), unless it names only those others: the unfinished
/// move made it, or made its backup from before. The first failure is thrown:
/// the lists before it stay rewritten, and none is ever half written.
std::vector<std::string> process_repos(const std::vector<std::string>& from_codenames,
                                       const std::string& to_codename,
                                       const std::string& backup_suffix);

/// Whether the list of that name in sources.list.d has the line's source enabled already. A name
/// that is no plain file name there, or a list that cannot be read, has nothing.
bool has_source(const std::string& list_name, const SourceLine& line);

/// What `process_repos` would return, without touching a file.
std::vector<std::string> simulate_process_repos(const std::string& from_codename,
                                                const std::string& to_codename);

/// Moves the backups of that suffix back into place.
void restore_repos(const std::string& backup_suffix);

}  // namespace upgrader::daemon::apt
