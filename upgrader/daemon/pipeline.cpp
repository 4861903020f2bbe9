#include "upgrader/daemon/pipeline.h"

#include "upgrader/common/error.h"
#include "upgrader/common/installed_system.h"
#include "upgrader/daemon/apt/service.h"
#include "upgrader/daemon/files/whole_file.h"
#include "upgrader/daemon/release_move.h"

namespace upgrader::daemon {
namespace {

using common::ProgressPoint;

std::string milliseconds_since_epoch() {
  return std::to_string(g_get_real_time() / G_TIME_SPAN_MILLISECOND);
}

std::expected<std::optional<release_move::Note>, Glib::Error> read_unfinished_move() {
  try {
    return release_move::read();
  } catch (const Glib::Error& error) {
    return std::unexpected(error);
  }
}

std::string moving_from(const std::expected<std::optional<release_move::Note>, Glib::Error>& move) {
  // The packages of the release that the move began from are there until it is finished, whatever
  // release the system reports, and whichever release the move is now to end on.
  if (move && *move) return (*move)->from;
  return common::get_os_info_value("VERSION_CODENAME").value_or("");
}

}  // namespace

UpgradeRequest UpgradeRequest::parse(const std::string& attempt_id,
                                     const std::string& instructions) {
  // The identifier becomes part of a path that root writes.
  for (const gunichar letter : Glib::ustring(attempt_id)) {
    if (letter == '/' || g_unichar_iscntrl(letter) != 0) {
      throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT, "Invalid upgrade attempt identifier");
    }
  }
  return {attempt_id, UpgradeInstructions::from_json_string(instructions)};
}

std::vector<ProgressPoint> progress_points(const UpgradeInstructions& instructions) {
  using enum ProgressPoint;
  std::vector points = {kPreparing,          kInstallingNewApps, kSoftwareChannels,
                        kInstallingUpgrades, kCleaning,          kFinishing};
  if (!instructions.has_flatpak_instructions()) std::erase(points, kInstallingNewApps);
  return points;
}

Pipeline::Pipeline(UpgradeRequest request, Logger::Kind kind, common::Timer& timer)
    : instructions_(std::move(request.instructions)),
      unfinished_move_(read_unfinished_move()),
      version_codename_(moving_from(unfinished_move_)),
      timer_(timer),
      logger_(milliseconds_since_epoch(), request.attempt_id, kind) {}

void Pipeline::begin_point(ProgressPoint point) {
  at_ = {point};
  logger_.started(at_);
}

void Pipeline::begin_step(const char* name) {
  at_.step = name;
  logger_.started(at_);
}

void Pipeline::complete_step() {
  logger_.completed(at_);
  at_.step.clear();
}

void Pipeline::fail_step() {
  logger_.failed(at_);
  at_.step.clear();
}

const std::optional<release_move::Note>& Pipeline::unfinished_move() const {
  if (!unfinished_move_) throw unfinished_move_.error();
  return *unfinished_move_;
}

std::vector<std::string> Pipeline::releases_to_leave() const {
  if (instructions_.distro_codename.empty()) return {};
  return release_move::releases_left(move_note());
}

release_move::Note Pipeline::move_note() const {
  return release_move::continued(unfinished_move_.value_or(std::nullopt), version_codename_,
                                 instructions_.distro_codename);
}

apt::Observer Pipeline::log_retries() const {
  return {.retrying = [this] { logger_.retrying(at_); }};
}

flatpak::Transaction Pipeline::application_transaction() const {
  return {.repos = instructions_.flatpak_repos,
          .installs = instructions_.flatpak_install,
          .include_updates = true};
}

std::vector<std::string> Pipeline::installed_of(std::vector<std::string> packages) {
  std::erase_if(packages, std::not_fn(common::is_apt_package_installed));
  return packages;
}

void Pipeline::create_necessary_files(
    const std::string& suffix,
    const std::function<void(const std::string& path, const std::string& content)>& create) {
  if (instructions_.create_files.empty()) return;
  begin_step("Creating Necessary Files");
  for (const auto& [destination, contents] : instructions_.create_files) {
    if (!contents) {
      throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT, "No contents given for " + destination);
    }
    if (!destination.starts_with('/')) {
      throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT, "Not an absolute path: " + destination);
    }
    create(destination + suffix, *contents);
  }
  complete_step();
}

common::Task<> Pipeline::restart_apt() {
  begin_step("Restarting Apt");
  co_await apt::quit_daemon(timer_);
  complete_step();
}

}  // namespace upgrader::daemon
