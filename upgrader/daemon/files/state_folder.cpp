#include "upgrader/daemon/files/state_folder.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace upgrader::daemon::files {
namespace {

constexpr const char* kParent = "/var/lib";
constexpr const char* kName = "tirel-os-upgrader";
constexpr mode_t kMode = 0755;

}  // namespace

std::optional<Descriptor> open_state_folder(bool make) {
  const auto parent = Descriptor::open_directory(kParent);
  if (make && mkdirat(parent.fd(), kName, kMode) != 0 && errno != EEXIST) {
    throw errno_error("creating directory", parent.path_of(kName));
  }
  try {
    auto folder = parent.open_entry(kName, O_RDONLY | O_DIRECTORY);
    if (make) folder.set_mode(kMode);
    return folder;
  } catch (const Glib::Error& error) {
    if (!make && error.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) return std::nullopt;
    throw;
  }
}

bool is_own_state_file(const Descriptor& file) {
  const auto status = file.status();
  return S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace upgrader::daemon::files
