#pragma once

#include <string>
#include <vector>

#include "upgrader/daemon/pipeline.h"

namespace upgrader::daemon {

/// The upgrade itself. An error that a step throws is fatal: the run stops there and nothing is
/// undone. A minor error is logged, marks its point and the outcome, and the run goes on.
class Runner : public Pipeline {
 public:
  /// The progress signals go to `send`.
  Runner(UpgradeRequest request, common::Timer& timer, SignalSender send)
      : Pipeline(std::move(request), Logger::Kind::kRun, timer), send_(std::move(send)) {}

  common::Task<Signal> run() override;

 private:
  common::Task<> walk(common::ProgressPoint point);
  common::Task<> work_of(common::ProgressPoint point);
  void update_progress(double fraction_of_point);
  void minor_error(const Glib::Error& error);
  /// Runs a step whose failure is a minor error.
  common::Task<> minor_step(const char* name, common::Task<> work);

  common::Task<> preparing();

  common::Task<> install_applications();

  common::Task<> software_channels();
  common::Task<> process_repos();
  /// Keeps a list that the move changes as NAME.save, unless the note stands for its backup.
  void replace_list(const std::string& path, const std::string& content);
  common::Task<> add_repos();
  /// Notes a list that the move makes, before it is made, so that no retry keeps a backup of it.
  void note_made_list(const std::string& list_name);

  common::Task<> installing_upgrades();

  common::Task<> cleaning();
  common::Task<> apt_remove(std::vector<std::string> packages);
  common::Task<> apt_autoremove();
  /// After a removal that failed but was not cut short, what it was to remove is no longer the
  /// note's: those `left` are marked as apt found them. A failure to do so is logged.
  void forget_removals_unless_cut(const std::vector<std::string>& left);
  common::Task<> apt_clean();

  common::Task<> finishing();

  SignalSender send_;
  double overall_progress_ = 0;
  bool point_had_errors_ = false;
  bool had_minor_errors_ = false;
  /// Noted when the sources move, which a run that changes the release always does first.
  release_move::Note move_;
  /// The instructions' list, and the blacklisted packages that the commit installed anyway.
  std::vector<std::string> packages_to_remove_ = instructions_.postinst_apt_remove;
};

}  // namespace upgrader::daemon
