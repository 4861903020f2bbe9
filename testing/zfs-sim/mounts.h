#pragma once

#include <optional>
#include <string>

#include "testing/zfs-sim/store.h"

/// Each filesystem's files are a folder of the simulator's, which a mount binds to the directory.
namespace zfs_sim {

void mount_with_files(Store& store, const std::string& name, const std::string& directory);

/// The filesystem that is uppermost on a directory.
std::optional<std::string> mounted_on(const Store& store, const std::string& directory);

/// Unless it is lazy, this refuses the root and a filesystem with another mounted below it.
void unmount(Store& store, const std::string& name, bool lazy);

/// Unmounts everything and deletes all files.
void drop_files(Store& store);

/// In the form of /proc/self/mounts.
std::string mount_table(const Store& store);

}  // namespace zfs_sim
