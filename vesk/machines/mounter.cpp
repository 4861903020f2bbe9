#include "vesk/machines/mounter.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>

namespace vesk::machines {
namespace {

/// Makes the directory and those above it that are missing, as root's and open to all to read,
/// as ZFS makes a mountpoint.
Result<> makeDirectories(const std::string& directory) {
  for (auto end = directory.find('/', 1);; end = directory.find('/', end + 1)) {
    const std::string path = directory.substr(0, end);
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return SystemError("mkdir", path, errno);
    if (end == std::string::npos) return {};
  }
}

}  // namespace

Result<> SystemMounter::Mount(const std::string& dataset, const std::string& directory) {
  VESK_TRY(makeDirectories(directory));
  // Without "zfsutil" the kernel mounts only datasets whose mountpoint is "legacy".
  if (mount(dataset.c_str(), directory.c_str(), "zfs", 0, "zfsutil") != 0) {
    return SystemError(errno);
  }
  return {};
}

Result<> SystemMounter::Unmount(const std::string& directory) {
  if (umount2(directory.c_str(), 0) != 0) return SystemError(errno);
  return {};
}

}  // namespace vesk::machines
