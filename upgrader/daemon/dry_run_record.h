#pragma once

#include <glibmm/error.h>

#include <functional>
#include <string>
#include <vector>

// What a requirements check makes for its dry run is noted in a record of its own before it is
// made. The check's restore takes exactly that away; after a kill, the daemon's next start or the
// next boot does. Nothing else goes, whatever its name: a file only while it is a regular file of
// the dry run's names, a folder only while it is empty, and a remote only if it was not there.
namespace upgrader::daemon::dry_run {

inline constexpr const char* kSimulationSuffix = "_tirel-upgrader-simulate";
inline constexpr const char* kSimulationList =
    "/etc/apt/sources.list.d/tirel-upgrader-simulate.list";

/// Gets each failure to take something away; what has gone already is none.
using ErrorHandler = std::function<void(const Glib::Error&)>;

class Record {
 public:
  /// Notes the files, and the folders above them that do not exist yet. Throws when the record
  /// cannot be written, before anything is made.
  void note_files(const std::vector<std::string>& paths);
  /// Notes a remote that is about to be added. Throws as `note_files` does.
  void note_remote(const std::string& name);

  /// Takes away what is noted, then the record. A record that cannot be removed is an error too.
  void undo(const ErrorHandler& on_error) const;

  /// What a check that was killed noted. Empty without a record; an unsound one is an error.
  static Record left_over();

 private:
  void write() const;

  std::vector<std::string> files_;
  std::vector<std::string> folders_;
  std::vector<std::string> remotes_;
};

}  // namespace upgrader::daemon::dry_run
