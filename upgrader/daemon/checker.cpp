#include "upgrader/daemon/checker.h"

#include <unistd.h>

#include <algorithm>

#include "upgrader/common/daemon_interface.h"
#include "upgrader/common/error.h"
#include "upgrader/common/installed_system.h"
#include "upgrader/common/log.h"
#include "upgrader/daemon/apt/commands.h"
#include "upgrader/daemon/apt/service.h"
#include "upgrader/daemon/apt/source_lists.h"
#include "upgrader/daemon/files/whole_file.h"

namespace upgrader::daemon {
namespace {

using common::pack;
using common::Task;

using dry_run::kSimulationList;
using dry_run::kSimulationSuffix;

/// From this release, the check counts blacklisted recommendations like any others.
constexpr const char* kCodenameWithoutBlacklist = "tolvar";

Signal space_needed(const FileSystemCheck& check) {
  return {"SpaceNeeded", pack(check.space_needed, check.home_partition_path)};
}

/// A transaction that frees space needs none.
std::uint64_t at_least_zero(std::int64_t bytes) { return std::max<std::int64_t>(bytes, 0); }

}  // namespace

Task<Signal> Checker::run() {
  begin_point(common::ProgressPoint::kChecking);
  try {
    auto outcome = co_await run_checks();
    complete_point();
    co_return outcome;
  } catch (const Glib::Error& error) {
    common::log_critical(error);
    logger_.fatal_error(error, at_);
  }
  if (has_begun_dry_run_) co_await restore();
  co_return Signal{"ChecksError", pack(logger_.filename())};
}

Task<Signal> Checker::run_checks() {
  unfinished_move();  // Refuses a note that makes no sense before anything changes.
  // A record of what an earlier check could not undo holds the only proof of what it made, and
  // this check's record would take its place.
  bool all_back = true;
  dry_run::Record::left_over().undo([&](const Glib::Error& error) {
    restore_error(error);
    all_back = false;
  });
  if (!all_back) {
    throw common::io_error(G_IO_ERROR_FAILED,
                           "What an earlier check changed could not all be put back");
  }
  const auto before = check_space("Checking Filesystem");
  if (!before.ro_paths.empty()) co_return Signal{"ReadOnly", pack(before.ro_paths)};
  if (!before.space_needed.empty()) co_return space_needed(before);

  co_await dry_run();
  if (!co_await restore()) {
    // Only a failed check shows its log. Left unsaid, the next routine update might draw on the
    // sources of another release.
    throw common::io_error(G_IO_ERROR_FAILED, "What the check changed could not all be put back");
  }

  const auto after = check_space("Checking Space Requirements");
  co_return after.space_needed.empty() ? checks_passed() : space_needed(after);
}

FileSystemCheck Checker::check_space(const char* step) {
  begin_step(step);
  auto check = check_file_systems(needs_);
  complete_step();
  return check;
}

Signal Checker::checks_passed() const {
  return {"ChecksPassed", pack(progress_points(instructions_), download_total_, removed_packages_,
                               removed_source_entries_)};
}

Task<> Checker::dry_run() {
  has_begun_dry_run_ = true;
  create_necessary_files(kSimulationSuffix,
                         std::bind_front(&dry_run::Record::create_file, &record_));
  begin_step("Restarting Apt");
  co_await apt::quit_daemon(timer_);
  // The service and its dpkg are gone now. Even when the service would simulate on, the run could
  // not commit.
  apt::check_package_system();
  complete_step();
  if (instructions_.has_flatpak_instructions()) {
    if (!common::is_apt_package_installed("flatpak")) co_await install_flatpak();
    co_await simulate_applications();
  }
  if (changes_release()) process_repos();
  co_await update_repos();
  co_await simulate_packages();
}

Task<> Checker::install_flatpak() {
  begin_step("Installing Flatpak");
  co_await apt::Transaction::install({"flatpak"}).run(timer_, log_retries());
  complete_step();
}

Task<> Checker::simulate_applications() {
  begin_step("Simulating Flatpak Transaction");
  const flatpak::Installation installation;
  for (const auto& repository : instructions_.flatpak_repos) {
    if (!installation.has_remote(repository.name)) {
      record_.note_remote(repository.name, record_.remote_comment());
    }
  }
  const auto sizes =
      co_await application_transaction().simulate(installation, record_.remote_comment());
  download_total_ += sizes.download;
  needs_.flatpak = sizes.installed;
  complete_step();
}

void Checker::process_repos() {
  begin_step("Processing Apt Repos");
  // Noted before the lists move. When the check is killed, its lists go back, but a routine upgrade
  // meanwhile may have taken the next release's packages, and with them its release's name.
  if (const auto note = move_note(); note != unfinished_move()) {
    release_move::write(note);
    has_noted_move_ = true;
  }
  removed_source_entries_ =
      apt::process_repos(releases_to_leave(), instructions_.distro_codename,
                         [this](const std::string& path, const std::string& content) {
                           record_.replace_list(path, content);
                         });
  complete_step();
}

Task<> Checker::update_repos() {
  begin_step("Updating Apt Repos");
  std::string list;
  for (const auto& repository : instructions_.apt_repos) list += repository.source_line + "\n";
  record_.create_file(kSimulationList, list);
  co_await apt::Transaction::update().run(timer_, log_retries());
  complete_step();
}

Task<> Checker::simulate_packages() {
  begin_step("Calculating Upgradeable Packages");
  const auto upgrade = co_await apt::Transaction::dist_upgrade().simulate(timer_, log_retries());
  complete_step();

  begin_step("Simulating Apt Transaction");
  apt::PackageNames blacklist;
  if (version_codename_ != kCodenameWithoutBlacklist) {
    blacklist.add(instructions_.blacklist_from_apt_install_recommends);
  }
  const auto packages = apt::packages_list_with_recommends(
      apt::CommitPackagesList::for_upgrade(upgrade.dependencies, {}, instructions_.apt_install),
      blacklist);
  const auto commit = co_await apt::Transaction::commit(packages).simulate(timer_, log_retries());
  complete_step();

  summarise(upgrade.dependencies, commit);
}

void Checker::summarise(const apt::Dependencies& upgrade, const apt::Report& commit) {
  download_total_ += at_least_zero(commit.download_required);
  needs_.apt = at_least_zero(commit.space_required);

  apt::PackageNames removed(installed_of(instructions_.postinst_apt_remove));
  for (const auto* changes : {&upgrade, &commit.dependencies}) {
    removed.add(changes->remove);
    removed.add(changes->purge);
  }
  removed_packages_ = removed.names();
  std::ranges::sort(removed_packages_);
}

Task<bool> Checker::restore() {
  begin_step("Restoring System");
  bool service_has_quit = true;
  try {
    co_await apt::quit_daemon(timer_);
  } catch (const Glib::Error& error) {
    restore_error(error);
    service_has_quit = false;
  }
  bool all_back = true;
  record_.undo([&](const Glib::Error& error) {
    restore_error(error);
    all_back = false;
  });
  if (access(kSimulationList, F_OK) == 0) all_back = false;
  if (all_back && has_noted_move_) put_back_move_note();
  // A service that would not go may answer nothing either, and the refresh would wait out each of
  // its tries. The next check or update refreshes the cache.
  if (service_has_quit) {
    try {
      co_await apt::Transaction::update().run(timer_);
    } catch (const Glib::Error& error) {
      restore_error(error);
    }
  }
  complete_step();
  co_return all_back;
}

void Checker::put_back_move_note() {
  try {
    if (const auto& before = unfinished_move()) {
      release_move::write(*before);
    } else {
      release_move::finish();
    }
    has_noted_move_ = false;
  } catch (const Glib::Error& error) {
    restore_error(error);
  }
}

void Checker::restore_error(const Glib::Error& error) const {
  common::log_warning(error);
  logger_.error(error, at_);
}

bool restore_after_killed_check() {
  bool all_back = true;
  const auto warn = [&](const Glib::Error& error) {
    common::log_warning(error);
    all_back = false;
  };
  try {
    dry_run::Record::left_over().undo(warn);
  } catch (const Glib::Error& error) {
    warn(error);
  }
  return all_back;
}

}  // namespace upgrader::daemon
