#include "vesk/machines/mounter.h"

#include <sys/mount.h>

#include <cerrno>

namespace vesk::machines {

Result<> SystemMounter::Mount(const std::string& dataset, const std::string& directory) {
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
