/*
 * Keeps the list of changes that a dry run makes to the system, and reverses them. A change is
 * added to lines_ and written to the state file before it is carried out, so a kill at any point
 * still leaves a line to undo it by. Undoing walks the lines backwards and compares what is there
 * now with the noted checksum, identity or comment. The outcome decides whether a line is dropped
 * or written back for a later attempt. Remotes are only noted here; adding them is up to the
 * caller.
 */
#include "upgrader/daemon/dry_run_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ranges>

#include "upgrader/common/error.h"
#include "upgrader/common/owned.h"
#include "upgrader/daemon/files/state_folder.h"
#include "upgrader/daemon/files/whole_file.h"
#include "upgrader/daemon/flatpak/installation.h"

namespace upgrader::daemon::dry_run {
namespace {

namespace fs = std::filesystem;
using Line = std::vector<std::string>;

// The number after each kind counts the fields that follow it in a line: path and checksum for a
// file or list, path, temporary path and identity for a folder, name and comment for a remote. The
// code below indexes lines by these positions, so the counts, the pushes into lines_ and undo()
// must change together.
const files::StateFile kRecord = {
    .what = "The record of a dry run",
    .remedy = "Put back by hand what it names, then remove it",
    .name = "dry-run",
    .kinds = {{"file", 2}, {"folder", 3}, {"list", 2}, {"remote", 2}},
};

/// What undoing one change came to. A folder waits for what the check made in it.
enum class Undone { kYes, kLeft, kFailed, kWaiting };

std::string checksum(std::string_view content) {
  return common::take_string(g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(content.data()), content.size()));
}

/// The checksum of a regular file, or none when there is none to read.
std::optional<std::string> checksum_of(const std::string& path) {
  try {
    return checksum(files::read_file(path));
  } catch (const Glib::Error&) {
    return std::nullopt;
  }
}

// Looks at the entry itself, so a symbolic link put in place of a file or folder shows up as a
// link and not as its target.
std::optional<struct stat> status_of(const std::string& path) {
  struct stat status{};
  if (lstat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

// Device and inode stay the same when a folder is renamed within its file system, so the identity
// taken under the temporary name still fits the final one.
std::string identity_of(const struct stat& status) {
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

bool is_simulation_file(const std::string& path) {
  return path == kSimulationList || path.ends_with(kSimulationSuffix);
}

Glib::Error left(const std::string& what) {
  return common::io_error(G_IO_ERROR_EXISTS, what +
                                                 " has changed since a check made it, and "
                                                 "is left as it is");
}

Undone undo_file(const std::string& path, const std::string& sum, const ErrorHandler& on_error) {
  const auto status = status_of(path);
  // Nothing there means that the file was noted but never made, or is gone already. Both count as
  // undone.
  if (!status) return Undone::kYes;
  if (!S_ISREG(status->st_mode) || checksum_of(path) != sum) {
    on_error(left(path));
    return Undone::kLeft;
  }
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    on_error(files::errno_error("deleting", path));
    return Undone::kFailed;
  }
  return Undone::kYes;
}

/// The folder is made under a name of its own, noted first, and then renamed into place.
Undone undo_folder(const std::string& path, const std::string& temporary,
                   const std::string& identity, bool holds_more, const ErrorHandler& on_error) {
  // Where the check stopped decides which name holds the folder. The temporary name is random and
  // was noted beforehand, so it needs no proof, while the final one must match the identity. After
  // a kill before the identity was noted, that field is empty and matches no folder, so only the
  // temporary one can go.
  for (const auto& [name, ours] : {std::pair{temporary, true}, std::pair{path, false}}) {
    const auto status = status_of(name);
    if (!status || !S_ISDIR(status->st_mode) || (!ours && identity_of(*status) != identity)) {
      continue;
    }
    if (rmdir(name.c_str()) == 0 || errno == ENOENT) continue;
    // One that is not empty has come to be used by somebody else, unless what the check made in
    // it could not go.
    if (errno == ENOTEMPTY || errno == EEXIST) {
      // Something noted below this folder could not be removed, so the folder stays on record and
      // is tried again with it.
      if (holds_more) return Undone::kWaiting;
      continue;
    }
    on_error(files::errno_error("deleting", name));
    return Undone::kFailed;
  }
  return Undone::kYes;
}

Undone undo_list(const std::string& path, const std::string& sum, const ErrorHandler& on_error) {
  const auto copy = path + "." + kListCopySuffix;
  const auto now = checksum_of(path);
  const auto status = status_of(copy);
  if (!status || !S_ISREG(status->st_mode)) {
    if (now != sum) return Undone::kYes;  // Never rewritten, or put back already.
    on_error(common::io_error(
        G_IO_ERROR_NOT_FOUND,
        "The list from before the check, " + copy + ", is gone: " + path + " cannot be put back"));
    return Undone::kFailed;
  }
  // The check was cut short between the copy and the rewrite.
  const bool unchanged = now != sum && now == checksum_of(copy);
  if (now != sum && !unchanged) {
    on_error(common::io_error(G_IO_ERROR_EXISTS,
                              path +
                                  " has changed since a check rewrote it, and is left as it "
                                  "is. The list from before the check is " +
                                  copy));
    return Undone::kLeft;
  }
  // Renaming puts the old list back and clears the copy in one step. If the list was never
  // rewritten, the copy is deleted instead: should both names be links to one file, rename would
  // report success and do nothing, and the copy would block the next check in replace_list.
  if ((unchanged ? unlink(copy.c_str()) : std::rename(copy.c_str(), path.c_str())) != 0) {
    on_error(files::errno_error("restoring", path));
    return Undone::kFailed;
  }
  return Undone::kYes;
}

Undone undo_remote(const std::string& name, const std::string& comment,
                   const ErrorHandler& on_error) {
  try {
    const flatpak::Installation installation;
    const auto present = installation.remote_comment(name);
    if (!present) return Undone::kYes;
    // The noted comment ends in a random UUID, so a remote of the same name that somebody else
    // added does not match and is kept.
    if (*present != comment) {
      on_error(left("The Flatpak remote " + name));
      return Undone::kLeft;
    }
    installation.remove_remote(name);
    return Undone::kYes;
  } catch (const Glib::Error& error) {
    on_error(error);
    return Undone::kFailed;
  }
}

// The added slash keeps siblings apart: /a/bc is not below /a/b, but /a/b/c is.
bool is_below(const Line& line, const std::string& folder) {
  return line[1].starts_with(folder + "/");
}

}  // namespace

// Runs once for each Record. One read by left_over() gets a fresh mark too, but undo() compares
// with the comment noted in the line, not with this one.
std::string Record::new_remote_comment() {
  return "Added for the dry run of an upgrade, " + common::take_string(g_uuid_string_random());
}

void Record::create_file(const std::string& path, const std::string& content) {
  auto folders = files::missing_parent_directories(path);
  // mkdir makes one level at a time, so the outermost missing folder has to come first.
  for (const auto& folder : std::views::reverse(folders)) {
    const fs::path place(folder);
    const auto temporary =
        place.parent_path() / ("." + common::take_string(g_uuid_string_random()) + "~");
    // The identity is unknown until the folder exists, so it is noted empty and filled in by a
    // second write. The temporary folder lies in the same parent, which keeps the rename within
    // one directory: /etc/a/b is made as /etc/a/.UUID~.
    lines_.push_back({"folder", folder, temporary, ""});
    write();
    if (mkdir(temporary.c_str(), ACCESSPERMS) != 0) {
      throw files::errno_error("creating directory", temporary);
    }
    const auto status = status_of(temporary);
    if (!status) throw files::errno_error("creating directory", temporary);
    lines_.back()[3] = identity_of(*status);
    write();
    // A plain rename would replace an empty folder that somebody made here meanwhile. With
    // RENAME_NOREPLACE it fails, and the temporary folder stays on record for undo().
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) != 0) {
      throw files::errno_error("creating directory", folder);
    }
  }
  lines_.push_back({"file", path, checksum(content)});
  write();
  files::create_file(path, content);
}

void Record::replace_list(const std::string& path, const std::string& content) {
  const auto copy = path + "." + kListCopySuffix;
  // This comes before the line is noted, because undo_list takes any regular file of this name for
  // the list from before the check and could move it over the system's list.
  if (status_of(copy)) {
    throw common::io_error(G_IO_ERROR_EXISTS, copy +
                                                  " is in the way: it is no copy that a check "
                                                  "made. Move it away to check");
  }
  lines_.push_back({"list", path, checksum(content)});
  write();
  files::replace_file(path, content, kListCopySuffix, /*replace_backup=*/false);
}

void Record::note_remote(const std::string& name, const std::string& comment) {
  lines_.push_back({"remote", name, comment});
  write();
}

void Record::undo(const ErrorHandler& on_error) {
  std::vector<Line> kept;
  for (const auto& line : std::views::reverse(lines_)) {
    const auto& kind = line[0];
    Undone undone = Undone::kYes;
    if (kind == "file" && is_simulation_file(line[1])) {
      undone = undo_file(line[1], line[2], on_error);
    } else if (kind == "folder") {
      // Walking backwards, whatever was made inside a folder has been handled before the folder
      // itself, so kept already holds all that failed below it. If deleting /a/b/c fails, /a/b and
      // then /a wait for it.
      const bool holds_more =
          std::ranges::any_of(kept, [&](const Line& other) { return is_below(other, line[1]); });
      undone = undo_folder(line[1], line[2], line[3], holds_more, on_error);
    } else if (kind == "list") {
      undone = undo_list(line[1], line[2], on_error);
    } else if (kind == "remote") {
      undone = undo_remote(line[1], line[2], on_error);
    }
    // Inserting at the front restores the order of creation, which the next undo() relies on. What
    // was left to somebody else is dropped from the record, so it is reported once and not tried
    // again.
    if (undone == Undone::kFailed || undone == Undone::kWaiting) kept.insert(kept.begin(), line);
  }
  lines_ = std::move(kept);
  try {
    write();
  } catch (const Glib::Error& error) {
    on_error(error);
  }
}

Record Record::left_over() {
  Record record;
  const auto lines = kRecord.read();
  if (!lines) return record;
  // undo() deletes and renames by these paths, and a relative one would be resolved against the
  // working directory of the process.
  for (const auto& line : *lines) {
    // A remote's name is no path.
    if (line[0] != "remote" && !line[1].starts_with('/')) {
      throw kRecord.senseless("it names a path that is not absolute: " + line[1]);
    }
  }
  record.lines_ = *lines;
  return record;
}

void Record::write() const {
  if (lines_.empty()) {
    kRecord.remove();
  } else {
    kRecord.write(lines_);
  }
}

}  // namespace upgrader::daemon::dry_run
