#include "upgrader/daemon/runner.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "upgrader/common/error.h"
#include "upgrader/common/installed_system.h"
#include "upgrader/common/log.h"
#include "upgrader/daemon/apt/commands.h"
#include "upgrader/daemon/apt/source_line.h"
#include "upgrader/daemon/apt/source_lists.h"
#include "upgrader/daemon/files/copy_file.h"
#include "upgrader/daemon/files/whole_file.h"
#include "upgrader/daemon/overall_progress.h"
#include "upgrader/daemon/release_move.h"
#include "upgrader/daemon/text.h"

namespace upgrader::daemon {
namespace {

using common::pack;
using common::ProgressPoint;
using common::ProgressStatus;
using common::Task;
using namespace std::chrono_literals;

constexpr int kFlatpakRetries = 10;
constexpr auto kFlatpakRetryDelay = 5s;

}  // namespace

Task<Signal> Runner::run() {
  logger_.upgrade_started();
  try {
    for (const auto point : progress_points(instructions_)) co_await walk(point);
  } catch (const Glib::Error& error) {
    logger_.fatal_error(error, at_);
    common::log_critical(error);
    co_return Signal{"UpgradeFailed", pack(logger_.filename())};
  }
  logger_.upgrade_completed(had_minor_errors_);
  co_await timer_.nap(2s);
  const std::string log_path = had_minor_errors_ ? logger_.filename() : "";
  co_return Signal{"UpgradeComplete",
                   pack(instructions_.restart_required, had_minor_errors_, log_path)};
}

Task<> Runner::walk(ProgressPoint point) {
  begin_point(point);
  send_({"ProgressPointUpdated", pack(point, ProgressStatus::kWorking)});
  co_await work_of(point);
  update_progress(1);
  complete_point();
  const bool with_errors = std::exchange(point_had_errors_, false);
  send_({"ProgressPointUpdated",
         pack(point, with_errors ? ProgressStatus::kDoneWithErrors : ProgressStatus::kDone)});
}

Task<> Runner::work_of(ProgressPoint point) {
  switch (point) {
    case ProgressPoint::kPreparing:
      return preparing();
    case ProgressPoint::kInstallingNewApps:
      return minor_step("Flatpak", install_applications());
    case ProgressPoint::kSoftwareChannels:
      return software_channels();
    case ProgressPoint::kInstallingUpgrades:
      return installing_upgrades();
    case ProgressPoint::kCleaning:
      return cleaning();
    case ProgressPoint::kFinishing:
      return finishing();
    case ProgressPoint::kChecking:
      break;
  }
  std::abort();
}

void Runner::update_progress(double fraction_of_point) {
  const double progress =
      overall_progress(at_.point, fraction_of_point, instructions_.has_flatpak_instructions());
  if (progress <= overall_progress_) return;
  overall_progress_ = progress;
  send_({"ProgressChanged", pack(progress)});
}

void Runner::minor_error(const Glib::Error& error) {
  logger_.error(error, at_);
  point_had_errors_ = had_minor_errors_ = true;
  common::log_warning(error);
}

Task<> Runner::minor_step(const char* name, Task<> work) {
  begin_step(name);
  try {
    co_await work;
    complete_step();
  } catch (const Glib::Error& error) {
    minor_error(error);
    fail_step();
  }
}

Task<> Runner::preparing() {
  unfinished_move();  // Refuses a note that makes no sense before anything changes.
  create_necessary_files("", [](const std::string& path, const std::string& content) {
    files::create_file(path, content);
  });
  co_await restart_apt();
  co_await timer_.nap(5s);
}

Task<> Runner::install_applications() {
  const flatpak::Installation installation;
  for (int retries_left = kFlatpakRetries;; --retries_left) {
    const auto can_retry = [&](const Glib::Error& error) {
      return retries_left > 0 && flatpak::is_transient(error);
    };
    bool retry_pending = false;
    const flatpak::Observer observer = {
        .progress_changed = [this](const auto&, double fraction) { update_progress(fraction); },
        .minor_error =
            [&](const Glib::Error& error) {
              retry_pending |= can_retry(error);
              if (!can_retry(error)) minor_error(error);
            },
    };
    try {
      co_await application_transaction().run(installation, observer);
      if (!retry_pending) co_return;
    } catch (const Glib::Error& error) {
      if (!can_retry(error)) throw;
    }
    co_await timer_.nap(kFlatpakRetryDelay);
    logger_.retrying(at_);
  }
}

Task<> Runner::software_channels() {
  if (changes_release()) co_await process_repos();
  if (!instructions_.apt_repos.empty()) co_await add_repos();

  begin_step("Updating Apt Cache");
  co_await apt::Transaction::update().run(timer_, log_retries());
  complete_step();
}

Task<> Runner::process_repos() {
  begin_step("Processing Repos");
  move_ = move_note();
  release_move::write(move_);
  apt::process_repos(releases_to_leave(), instructions_.distro_codename,
                     std::bind_front(&Runner::replace_list, this));
  complete_step();
  co_await timer_.nap(1s);
  update_progress(instructions_.apt_repos.empty() ? 0.2 : 0.1);
}

void Runner::replace_list(const std::string& path, const std::string& content) {
  // A backup that the note stands for holds the list from before the move; the move that made a
  // list has no backup of it.
  const auto backup = path + ".save";
  const bool noted = release_move::has_list(move_, path);
  const bool made = std::ranges::find(move_.made, path) != move_.made.end();
  if (!noted) {
    move_.saved.push_back(path);
    release_move::write(move_);
  }
  const bool kept = made || (noted && access(backup.c_str(), F_OK) == 0);
  files::replace_file(path, content, kept ? "" : "save");
}

void Runner::note_made_list(const std::string& list_name) {
  const auto path = apt::list_path(list_name);
  if (!changes_release() || list_name.empty() || list_name.contains('/') ||
      release_move::has_list(move_, path) || access(path.c_str(), F_OK) == 0) {
    return;
  }
  move_.made.push_back(path);
  release_move::write(move_);
}

Task<> Runner::add_repos() {
  begin_step("Adding Repos");
  for (const auto& repository : instructions_.apt_repos) {
    // A run that was cut short may have added it, and the service would add it a second time.
    if (apt::has_source(repository.file_name, apt::SourceLine(repository.source_line))) continue;
    note_made_list(repository.file_name);
    co_await apt::Transaction::add_repo(repository).run(timer_);
  }
  complete_step();
  update_progress(0.2);
}

Task<> Runner::installing_upgrades() {
  begin_step("Apt > Calculating Upgradeable Packages");
  const auto upgrade = co_await apt::Transaction::dist_upgrade().simulate(timer_, log_retries());
  complete_step();

  begin_step("Apt > Committing Upgrades");
  const apt::PackageNames blacklist(instructions_.blacklist_from_apt_install_recommends);
  const auto packages = apt::packages_list_with_recommends(
      apt::CommitPackagesList::for_upgrade(upgrade.dependencies, blacklist,
                                           instructions_.apt_install),
      blacklist);
  auto observer = log_retries();
  observer.progress_changed = [this](double fraction) { update_progress(fraction); };
  const auto commit = co_await apt::Transaction::commit(packages).run(timer_, observer);
  for (const auto& entry : commit.dependencies.install) {
    const auto name = apt::package_name_only(entry);
    if (blacklist.contains(name)) packages_to_remove_.push_back(name);
  }
  // A move that began towards another release may have taken the packages of that one.
  const auto reported = common::get_os_info_value("VERSION_CODENAME").value_or("");
  if (changes_release() && reported != instructions_.distro_codename) {
    throw common::io_error(G_IO_ERROR_FAILED,
                           "After the upgrade the system reports the release \"" + reported +
                               "\", not " + instructions_.distro_codename);
  }
  complete_step();
}

Task<> Runner::cleaning() {
  const auto unwanted = installed_of(packages_to_remove_);
  if (!unwanted.empty()) co_await minor_step("Apt Remove", apt_remove(unwanted));
  if (changes_release()) co_await minor_step("Apt AutoRemove", apt_autoremove());
  co_await minor_step("Apt Clean", apt_clean());
  co_await timer_.nap(1s);
}

Task<> Runner::apt_remove(std::vector<std::string> packages) {
  co_await apt::Transaction::remove(packages).run(
      timer_, {.progress_changed = [this](double fraction) { update_progress(fraction / 2); }});
}

Task<> Runner::apt_autoremove() {
  // A removal that was cut short takes the automatic mark from what it had yet to remove.
  apt::mark_automatic(installed_of(move_.removals));
  try {
    const auto removals = apt::simulate_autoremove();
    logger_.log_apt_autoremove(removals);
    for (const auto& name : removals) {
      if (std::ranges::find(move_.removals, name) == move_.removals.end()) {
        move_.removals.push_back(name);
      }
    }
  } catch (const Glib::Error& error) {
    minor_error(error);
  }
  release_move::write(move_);
  try {
    apt::autoremove();
  } catch (const Glib::Error& error) {
    const auto left = installed_of(move_.removals);
    forget_removals_unless_cut(left);
    if (left.empty()) throw;
    throw common::io_error(G_IO_ERROR_FAILED,
                           error.what().raw() + ". Left to remove: " + join(left, ", "));
  }
  // Only now are the old release's packages gone. Until then a run to this release finishes the
  // move, however the system reports its release.
  release_move::finish();
  co_return;
}

void Runner::forget_removals_unless_cut(const std::vector<std::string>& left) {
  // apt takes the automatic mark from what it is about to remove. What it kept of the packages
  // left gets the mark back, so that the note need not mark them again, over the administrator.
  try {
    auto unmarked = left;
    std::erase_if(unmarked, [automatic = apt::automatic_of(left)](const std::string& name) {
      return std::ranges::find(automatic, name) != automatic.end();
    });
    apt::mark_automatic(unmarked);
    move_.removals.clear();
    release_move::write(move_);
  } catch (const Glib::Error& error) {
    // The note still has them: the next run marks them again.
    common::log_warning(error);
  }
}

Task<> Runner::apt_clean() { co_await apt::Transaction::clean().run(timer_); }

Task<> Runner::finishing() {
  try {
    for (const auto& [source, destination, overwrite] : instructions_.postinst_copy_files) {
      files::copy_file(source, destination, overwrite, std::bind_front(&Runner::minor_error, this));
    }
  } catch (const Glib::Error& error) {
    minor_error(error);
  }
  co_await timer_.nap(1s);
}

}  // namespace upgrader::daemon
