#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "upgrader/common/space_needed_info.h"

namespace upgrader::daemon {

/// What the dry runs measured, in bytes. Fixed reserves come on top.
struct SpaceNeeds {
  std::uint64_t flatpak = 0;  ///< Charged to /var.
  std::uint64_t apt = 0;      ///< Charged to apt's archive directory.
};

/// Each file system is named by the shortest of the checked directories on it.
struct FileSystemCheck {
  std::vector<std::string> ro_paths;
  std::vector<common::SpaceNeededInfo> space_needed;
  std::string home_partition_path;
};

/// Asks whether the file systems that an upgrade writes to are writable and have room. Throws when
/// one of the directories is missing, is a symbolic link or cannot be examined.
FileSystemCheck check_file_systems(const SpaceNeeds& needs);

}  // namespace upgrader::daemon
