#pragma once

#include <string>

#include "upgrader/daemon/files/descriptor.h"

namespace upgrader::daemon::files {

/// The next contents of a directory's entry, written beside it under a temporary name. The entry
/// is never missing or half written, and a link in its place is replaced, not written through.
/// Unless it is committed, the temporary file is removed.
class StagedFile {
 public:
  /// The directory must outlive this object. The process's file-creation mask applies to the mode.
  StagedFile(const Descriptor& directory, std::string name, mode_t mode);
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  const Descriptor& file() const { return file_; }

  /// Takes the owner and mode of the file that is being replaced.
  void inherit(const struct stat& previous) const;
  /// Puts the file in place. With a backup name, the previous entry lives on under that name,
  /// which replaces what had the name before only if `replace_backup`; otherwise that fails.
  void commit(const std::string& backup_name = "", bool replace_backup = true);

 private:
  const Descriptor& directory_;
  std::string name_;
  std::string temporary_name_;
  Descriptor file_;
  bool committed_ = false;
};

}  // namespace upgrader::daemon::files
