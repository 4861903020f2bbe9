#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace upgrader::daemon::files {

std::string read_file(const std::string& path);

/// The names in a directory, in order.
std::vector<std::string> list_directory(const std::string& path);

/// The directories above the path that do not exist, the innermost first.
std::vector<std::string> missing_parent_directories(const std::string& path);

/// Throws unless the path is absolute.
void create_parent_directories(const std::string& path);

/// Creates the file and the directories above it, or replaces its contents in one step. A file
/// that exists keeps its owner and mode, and a symbolic link to it stays a link.
void create_file(const std::string& path, std::string_view content);

/// Replaces an existing file in one step, with its owner and mode, and a link in its place with a
/// file. What was there is kept under the path followed by a dot and the suffix, unless the suffix
/// is empty; that replaces an earlier backup only if `replace_backup`, and otherwise fails. A
/// failure leaves the file as it was.
void replace_file(const std::string& path, std::string_view content,
                  const std::string& backup_suffix, bool replace_backup = true);

}  // namespace upgrader::daemon::files
