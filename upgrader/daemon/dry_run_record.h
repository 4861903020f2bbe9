#pragma once

#include <glibmm/error.h>

#include <functional>
#include <string>
#include <vector>

// What a requirements check changes for its dry run is noted in a record of its own before it is
// changed, with the proof that the check changed it. The check's restore undoes exactly that;
// after a kill, the daemon's next start or the next boot does. Nothing else goes, whatever its
// name, and nothing that somebody has changed since: a file only while it holds what the check
// wrote, a folder only while it is the one that the check made and empty, a list only while it
// holds what the check wrote, and a remote only while it carries the check's mark.
namespace upgrader::daemon::dry_run {

inline constexpr const char* kSimulationSuffix = "_tirel-upgrader-simulate";
inline constexpr const char* kSimulationList =
    "/etc/apt/sources.list.d/tirel-upgrader-simulate.list";
/// A list that the check rewrites is kept as NAME.upgrade_simulate until it goes back.
inline constexpr const char* kListCopySuffix = "upgrade_simulate";

/// Gets each failure to undo something, and each change that is left because somebody has made
/// it their own since.
using ErrorHandler = std::function<void(const Glib::Error&)>;

class Record {
 public:
  /// Makes the file, and the folders above it that are missing, each noted before it is made.
  /// Throws when the record cannot be written or the file cannot be made.
  void create_file(const std::string& path, const std::string& content);
  /// Rewrites a source list and keeps what it held under NAME.upgrade_simulate. Throws, before
  /// anything changes, when a file of that name is there: it is no copy that a check made.
  void replace_list(const std::string& path, const std::string& content);
  /// Notes a remote that is about to be added with this comment, which marks it as the check's.
  void note_remote(const std::string& name, const std::string& comment);
  /// The comment of each remote that this record notes.
  const std::string& remote_comment() const { return remote_comment_; }

  /// Undoes what is noted, the last change first. What could not be undone stays on record, and
  /// the record goes once nothing is left. A record that cannot be written is an error too.
  void undo(const ErrorHandler& on_error);
  bool empty() const { return lines_.empty(); }

  /// What a check that was killed noted. Empty without a record; an unsound one is an error.
  static Record left_over();

 private:
  static std::string new_remote_comment();
  void write() const;

  /// Each change as its kind and fields, in the order in which they were made.
  std::vector<std::vector<std::string>> lines_;
  std::string remote_comment_ = new_remote_comment();
};

}  // namespace upgrader::daemon::dry_run
