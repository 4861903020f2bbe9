/*
 * Replaces a directory entry by writing a temporary file in the same directory and renaming it
 * over the name. Callers write through file(), may take over owner and mode with inherit(), and
 * then call commit(); destruction without a commit deletes the temporary file.
 */
#include "upgrader/daemon/files/staged_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "upgrader/common/owned.h"

namespace upgrader::daemon::files {

// apt passes over a name that ends in "~" without a complaint.
StagedFile::StagedFile(const Descriptor& directory, std::string name, mode_t mode)
    : directory_(directory),
      name_(std::move(name)),
      temporary_name_("." + common::take_string(g_uuid_string_random()) + "~"),
      file_(directory.open_entry(temporary_name_, O_WRONLY | O_CREAT | O_EXCL, mode)) {
  // Errors then name the file being replaced and not the random temporary name.
  file_.show_as(directory.path_of(name_));
}

StagedFile::~StagedFile() {
  if (!committed_) unlinkat(directory_.fd(), temporary_name_.c_str(), 0);
}

void StagedFile::inherit(const struct stat& previous) const {
  // The owner goes first, because changing it can clear the set-user-ID and set-group-ID bits that
  // the mode then sets.
  file_.chown(previous.st_uid, previous.st_gid);
  file_.set_mode(previous.st_mode & ALLPERMS);
}

void StagedFile::commit(const std::string& backup_name, bool replace_backup) {
  const int at = directory_.fd();
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  if (fsync(file_.fd()) != 0) throw errno_error("writing", file_.path());
  if (!backup_name.empty()) {
    // A second link, where a move would leave the name empty for a moment.
    if (replace_backup) unlinkat(at, backup_name.c_str(), 0);
    if (linkat(at, name_.c_str(), at, backup_name.c_str(), 0) != 0) {
      throw errno_error("keeping a backup of", file_.path());
    }
  }
  committed_ = renameat(at, temporary_name_.c_str(), at, name_.c_str()) == 0;
  if (committed_) return;
  const int cause = errno;
  // The name still holds the previous entry, so only the extra link goes. errno is kept across
  // this call for the message.
  if (!backup_name.empty()) unlinkat(at, backup_name.c_str(), 0);
  errno = cause;
  throw errno_error("replacing", file_.path());
}

}  // namespace upgrader::daemon::files
