#pragma once

#include <string>

namespace upgrader::common {

/// Deletes what is in the file when `is_directory` is set, then the file when `delete_itself` is.
/// A symbolic link inside is deleted, never entered. Blocks, and throws the first error it meets.
void delete_file(const std::string& path, bool delete_itself, bool is_directory);

}  // namespace upgrader::common
