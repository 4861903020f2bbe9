/*
 * Works out whether the file systems behind a fixed set of directories can take an upgrade. Each
 * directory is looked up and its need is added to the file system it lies on, so directories that
 * share one are weighed together against the same free space. The totals are then turned into
 * lists of read-only and too-small file systems.
 */
#include "upgrader/daemon/file_system_check.h"

#include <giomm/file.h>

#include <algorithm>
#include <array>

#include "upgrader/common/error.h"

namespace upgrader::daemon {
namespace {

constexpr std::uint64_t kMebibyte = 1 << 20;

struct Directory {
  const char* path;
  std::uint64_t required;
};

// One entry for each distinct id, with the needs of all its directories summed in required.
struct FileSystem {
  std::string id;
  std::string shown_path;
  std::uint64_t free = 0;
  bool read_only = false;
  std::uint64_t required = 0;
  bool holds_home = false;
};

Glib::Error missing_attribute(const std::string& name, const std::string& path) {
  return common::io_error(G_IO_ERROR_NOT_FOUND,
                          "File Attribute " + name + " not found for file: " + path);
}

FileSystem file_system_of(const std::string& path) {
  const auto file = Gio::File::create_for_path(path);
  // The link itself is examined, so a directory that was replaced by a symbolic link is refused.
  if (file->query_file_type(Gio::FILE_QUERY_INFO_NOFOLLOW_SYMLINKS) != Gio::FILE_TYPE_DIRECTORY) {
    throw common::io_error(G_IO_ERROR_NOT_DIRECTORY, path + " is not a directory");
  }
  const auto id = file->query_info("id::filesystem")->get_attribute_string("id::filesystem");
  if (id.empty()) throw missing_attribute("ID_FILESYSTEM", path);

  const auto info = file->query_filesystem_info("filesystem::*");
  // An unset number reads as 0, which would pass for a full disk, so a missing attribute is an
  // error instead.
  if (!info->has_attribute("filesystem::size")) throw missing_attribute("FILESYSTEM_SIZE", path);
  if (!info->has_attribute("filesystem::free")) throw missing_attribute("FILESYSTEM_FREE", path);
  return {.id = id,
          .shown_path = path,
          .free = info->get_attribute_uint64("filesystem::free"),
          .read_only = info->get_attribute_boolean("filesystem::readonly")};
}

std::vector<FileSystem> file_systems_for(const SpaceNeeds& needs) {
  const auto directories = std::to_array<Directory>({
      {"/", 10 * kMebibyte},
      {"/usr", 50 * kMebibyte},
      {"/var", (5 * kMebibyte) + needs.flatpak},
      {"/boot", 50 * kMebibyte},
      {"/home", 0},
      {"/tmp", 5 * kMebibyte},
      {"/var/cache/apt/archives", needs.apt},
  });
  // With everything on one file system, the reserves add up to 10 + 50 + 5 + 50 + 0 + 5 = 120 MiB,
  // plus both measured needs. /home needs nothing but is listed so that its file system is found
  // and checked for being read-only.
  std::vector<FileSystem> systems;
  for (const auto& directory : directories) {
    const auto found = file_system_of(directory.path);
    auto system = std::ranges::find(systems, found.id, &FileSystem::id);
    if (system == systems.end()) system = systems.insert(system, found);
    // At equal length the earlier directory keeps its name: /usr stays when /var is on the same
    // file system.
    if (found.shown_path.size() < system->shown_path.size()) system->shown_path = found.shown_path;
    system->required += directory.required;
    system->holds_home |= found.shown_path == "/home";
  }
  return systems;
}

}  // namespace

FileSystemCheck check_file_systems(const SpaceNeeds& needs) {
  FileSystemCheck check;
  for (const auto& system : file_systems_for(needs)) {
    if (system.read_only) check.ro_paths.push_back(system.shown_path);
    // An exact fit is enough. The comparison also keeps the unsigned subtraction from wrapping: 65
    // MiB required with 40 free reports 25 missing.
    if (system.required > system.free) {
      check.space_needed.push_back({system.shown_path, system.free, system.required - system.free});
    }
    if (system.holds_home) check.home_partition_path = system.shown_path;
  }
  return check;
}

}  // namespace upgrader::daemon
