#pragma once

#include <glibmm/error.h>

#include <optional>
#include <string>
#include <vector>

#include "upgrader/common/progress.h"
#include "upgrader/daemon/files/descriptor.h"

namespace upgrader::daemon {

/// What a line of the log is about: a progress point, or one named step of it.
struct Label {
  common::ProgressPoint point;
  std::string step = {};
};

/// The log file of one requirements check or one run, which the user may read and report. Each line
/// is written at once. A logger never fails its caller: trouble with the file is only a warning.
class Logger {
 public:
  enum class Kind : std::uint8_t { kCheck, kRun };

  /// Creates the file. One that exists is left alone, and the logger then has none.
  Logger(const std::string& start_timestamp, const std::string& upgrade_attempt_id, Kind kind);

  /// Empty when the file could not be created.
  std::string filename() const { return file_ ? file_->path() : ""; }

  void log(const Label& label, const std::string& message) const;
  void started(const Label& label) const { log(label, "Started"); }
  void retrying(const Label& label) const { log(label, "Retrying"); }
  void completed(const Label& label) const { log(label, "Completed"); }
  void failed(const Label& label) const { log(label, "Failed"); }
  void error(const Glib::Error& error, const Label& label) const;
  /// The error, and then the failure of the step, of the point and of a run as a whole.
  void fatal_error(const Glib::Error& error, const Label& label) const;

  void upgrade_started() const { write_line("Upgrade Started"); }
  void upgrade_failed() const { write_line("Upgrade Failed"); }
  void upgrade_completed(bool with_errors) const;

  /// Lists the packages in a file of their own beside the log.
  void log_apt_autoremove(const std::vector<std::string>& packages) const;

 private:
  void write_line(const std::string& line) const;

  Kind kind_;
  std::string stem_;  ///< The path without its extension.
  std::optional<files::Descriptor> file_;
};

}  // namespace upgrader::daemon
