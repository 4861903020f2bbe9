#include "testing/zfs-sim/mounts.h"

#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace zfs_sim {
namespace {

namespace fs = std::filesystem;

fs::path files_folder() { return fs::path(kFolder) / "files"; }

std::string tidy(const std::string& directory) {
  return (fs::path(directory) / "").lexically_normal().parent_path();
}

std::string escape(const std::string& field) {
  std::string escaped;
  for (const char c : field) {
    escaped += c == ' ' ? "\\040" : c == '\\' ? "\\134" : std::string(1, c);
  }
  return escaped;
}

}  // namespace

void mount_with_files(Store& store, const std::string& name, const std::string& directory) {
  const auto target = tidy(directory);
  // The sandbox's own root must stay in sight.
  const bool bind = target != "/";
  store.commit({.kind = Change::Kind::kMount, .name = name, .text = target, .number = bind});
  if (!bind) return;

  const auto files = files_folder() / std::to_string(store.pools().dataset(name).txg);
  fs::create_directories(files);
  if (syscall(SYS_mount, files.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    const int error = errno;
    store.commit({.kind = Change::Kind::kUnmount, .name = name});
    throw Refusal(error, target);
  }
}

std::optional<std::string> mounted_on(const Store& store, const std::string& directory) {
  const auto& mounts = store.pools().mounts();
  const auto found =
      std::ranges::find(mounts.rbegin(), mounts.rend(), tidy(directory), &Mount::directory);
  if (found == mounts.rend()) return {};
  return found->dataset;
}

void unmount(Store& store, const std::string& name, bool lazy) {
  const auto* mount = store.pools().mount_of(name);
  if (!mount) throw Refusal(EINVAL, name);
  const auto& directory = mount->directory;
  const auto below = [&](const Mount& other) {
    return other.directory.starts_with(directory + "/");
  };
  if (!lazy && (directory == "/" || std::ranges::any_of(store.pools().mounts(), below))) {
    throw Refusal(EBUSY, name);
  }
  if (mount->with_files && syscall(SYS_umount2, directory.c_str(), lazy ? MNT_DETACH : 0) != 0 &&
      !lazy) {
    throw Refusal(errno, name);
  }
  store.commit({.kind = Change::Kind::kUnmount, .name = name});
}

void drop_files(Store& store) {
  const auto& mounts = store.pools().mounts();
  while (!mounts.empty()) unmount(store, std::string(mounts.back().dataset), true);
  fs::remove_all(files_folder());
}

std::string mount_table(const Store& store) {
  std::string table;
  for (const auto& mount : store.pools().mounts()) {
    table += escape(mount.dataset) + " " + escape(mount.directory) + " zfs rw,xattr,noacl 0 0\n";
  }
  return table;
}

}  // namespace zfs_sim
