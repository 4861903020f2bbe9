/*
 * Reads files whole and replaces them by way of a staged copy that takes the final name only at
 * the commit. `create_file` and `replace_file` share `rewrite` for a file that exists; the first
 * resolves symbolic links beforehand, the second passes the path on as given. Failures are thrown.
 */
#include "upgrader/daemon/files/whole_file.h"

#include <giomm/file.h>

#include <algorithm>
#include <filesystem>

#include "upgrader/common/error.h"
#include "upgrader/daemon/files/staged_file.h"

namespace upgrader::daemon::files {
namespace {

namespace fs = std::filesystem;

void rewrite(const fs::path& path, std::string_view content, const std::string& backup_name,
             bool replace_backup) {
  // Opening the file also makes its existence a precondition, and its status is needed later for
  // the owner and mode.
  const auto previous = Descriptor::open_file(path).status();
  const auto directory = Descriptor::open_directory(path.parent_path());
  // Private until it has the previous mode: the contents may hold a password.
  StagedFile staged(directory, path.filename(), S_IRUSR | S_IWUSR);
  staged.file().write(content);
  staged.inherit(previous);
  staged.commit(backup_name, replace_backup);
}

void write_new(const fs::path& path, std::string_view content) {
  const auto directory = Descriptor::open_directory(path.parent_path());
  // There is no earlier file to inherit a mode from, so this one starts from DEFFILEMODE, which is
  // 0666.
  StagedFile staged(directory, path.filename(), DEFFILEMODE);
  staged.file().write(content);
  staged.commit();
}

}  // namespace

std::string read_file(const std::string& path) {
  const auto file = Descriptor::open_file(path);
  std::string content;
  for (auto piece = file.read(); !piece.empty(); piece = file.read()) content += piece;
  return content;
}

std::vector<std::string> list_directory(const std::string& path) {
  std::vector<std::string> names;
  const auto entries = Gio::File::create_for_path(path)->enumerate_children("standard::name");
  while (const auto entry = entries->next_file()) names.push_back(entry->get_name());
  // The enumerator promises no order. This one compares bytes, so "B" comes before "a".
  std::ranges::sort(names);
  return names;
}

std::vector<std::string> missing_parent_directories(const std::string& path) {
  std::vector<std::string> missing;
  std::error_code ignored;
  // For /a/b/c/d.txt where only /a exists, the result is /a/b/c, then /a/b. The root has no
  // relative path, which ends the climb, and a directory that cannot be examined counts as
  // missing.
  for (auto above = fs::path(path).parent_path();
       above.has_relative_path() && !fs::exists(above, ignored); above = above.parent_path()) {
    missing.push_back(above);
  }
  return missing;
}

void create_parent_directories(const std::string& path) {
  if (!path.starts_with('/')) {
    throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT, "Not an absolute path: " + path);
  }
  const std::string parent = fs::path(path).parent_path();
  // Succeeds too when the directory is already there. ACCESSPERMS is 0777, which the file-creation
  // mask reduces.
  if (g_mkdir_with_parents(parent.c_str(), ACCESSPERMS) != 0) {
    throw errno_error("creating directory", parent);
  }
}

void create_file(const std::string& path, std::string_view content) {
  create_parent_directories(path);
  std::error_code missing;
  // The resolved path leads `rewrite` to the target, so the link itself is not replaced. A path
  // that cannot be resolved is treated as new.
  const auto existing = fs::canonical(path, missing);
  if (missing) {
    write_new(path, content);
  } else {
    rewrite(existing, content, "", /*replace_backup=*/true);
  }
}

void replace_file(const std::string& path, std::string_view content,
                  const std::string& backup_suffix, bool replace_backup) {
  // For /etc/fstab and the suffix "old" the backup is named fstab.old. It is a bare name, without
  // the directory.
  rewrite(path, content,
          backup_suffix.empty() ? "" : fs::path(path).filename().string() + "." + backup_suffix,
          replace_backup);
}

}  // namespace upgrader::daemon::files
