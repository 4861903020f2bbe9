#include "upgrader/daemon/logger.h"

#include <fcntl.h>

#include "upgrader/common/log.h"
#include "upgrader/daemon/files/whole_file.h"
#include "upgrader/daemon/text.h"

namespace upgrader::daemon {
namespace {

constexpr std::string_view kDirectory = "/var/log/tirel-os-upgrader/";

files::Descriptor create_new(const std::string& path) {
  files::create_parent_directories(path);
  return files::Descriptor::open_directory(std::string(kDirectory))
      .open_entry(path.substr(kDirectory.size()), O_WRONLY | O_CREAT | O_EXCL, DEFFILEMODE);
}

}  // namespace

Logger::Logger(const std::string& start_timestamp, const std::string& upgrade_attempt_id, Kind kind)
    : kind_(kind),
      stem_(std::string(kDirectory) + start_timestamp + "_" + upgrade_attempt_id +
            (kind == Kind::kCheck ? ".check" : "")) {
  const auto path = stem_ + ".log";
  try {
    file_ = create_new(path);
  } catch (const Glib::Error& error) {
    common::log_warning("Failed to create logger for file (" + path +
                        "), Error: " + error.what().raw());
  }
}

void Logger::log(const Label& label, const std::string& message) const {
  if (!file_) common::log_warning("Error: Log output stream can't be null");
  const auto step = label.step.empty() ? "" : ":" + label.step;
  write_line("[" + to_string(label.point) + step + "] " + message);
}

void Logger::error(const Glib::Error& error, const Label& label) const {
  log(label, "Error: { " + error.what().raw() + " }");
}

void Logger::fatal_error(const Glib::Error& error, const Label& label) const {
  log(label, "Fatal Error: { " + error.what().raw() + " }");
  if (!label.step.empty()) failed(label);
  failed({label.point});
  if (kind_ == Kind::kRun) upgrade_failed();
}

void Logger::upgrade_completed(bool with_errors) const {
  write_line(with_errors ? "Upgrade Completed With Errors" : "Upgrade Completed");
}

void Logger::log_apt_autoremove(const std::vector<std::string>& packages) const {
  if (packages.empty()) return;
  const auto path = stem_ + ".autoremove";
  try {
    create_new(path).write(join(packages, "\n") + "\n");
  } catch (const Glib::Error& error) {
    common::log_warning("Failed to create apt autoremove log (" + path +
                        "), Error: " + error.what().raw());
  }
}

void Logger::write_line(const std::string& line) const {
  try {
    if (file_) file_->write(line + "\n");
  } catch (const Glib::Error& error) {
    common::log_warning(error);
  }
}

}  // namespace upgrader::daemon
