#pragma once

#include <functional>
#include <string>
#include <vector>

namespace upgrader::daemon::apt {

class SourceLine;

/// Writes a list that a rewrite changes: its path, and its next text.
using ListWriter = std::function<void(const std::string& path, const std::string& content)>;

/// Points the system's source lists at another release, from any of the releases that they may
/// name, and, outside the main list, switches off the repositories that are not accepted. Returns
/// those, each as "deb LOCATION DIST main,contrib". Each list that changes goes to `write`, which
/// keeps what it held as it sees fit. The first failure is thrown: the lists before it stay
/// rewritten.
std::vector<std::string> process_repos(const std::vector<std::string>& from_codenames,
                                       const std::string& to_codename, const ListWriter& write);

/// The path of a list of sources.list.d.
std::string list_path(const std::string& list_name);

/// Whether the list of that name in sources.list.d has the line's source enabled already. A name
/// that is no plain file name there, or a list that cannot be read, has nothing.
bool has_source(const std::string& list_name, const SourceLine& line);

/// What `process_repos` would return, without touching a file.
std::vector<std::string> simulate_process_repos(const std::string& from_codename,
                                                const std::string& to_codename);

}  // namespace upgrader::daemon::apt
