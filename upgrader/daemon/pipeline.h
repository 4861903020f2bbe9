#pragma once

#include <string>
#include <vector>

#include "upgrader/common/progress.h"
#include "upgrader/common/timer.h"
#include "upgrader/daemon/apt/transaction.h"
#include "upgrader/daemon/flatpak/transaction.h"
#include "upgrader/daemon/instructions.h"
#include "upgrader/daemon/logger.h"
#include "upgrader/daemon/operation.h"

namespace upgrader::daemon {

/// The arguments of UpgradeRunChecks and UpgradeRun, once they have been found sound.
struct UpgradeRequest {
  /// Throws when the identifier is unfit for a file name or the text is no instructions document.
  static UpgradeRequest parse(const std::string& attempt_id, const std::string& instructions);

  std::string attempt_id;
  UpgradeInstructions instructions;
};

/// The progress points that a run walks, in order.
std::vector<common::ProgressPoint> progress_points(const UpgradeInstructions& instructions);

/// What the requirements check and the run share: the instructions, a log that knows the step in
/// progress, and the work that both do alike. Constructing one creates its log file.
class Pipeline : public Operation {
 protected:
  Pipeline(UpgradeRequest request, Logger::Kind kind, common::Timer& timer);

  void begin_point(common::ProgressPoint point);
  void complete_point() const { logger_.completed({at_.point}); }
  void begin_step(const char* name);
  void complete_step();
  void fail_step();
  /// Follows a package transaction with a line in the log for each retry.
  apt::Observer log_retries() const;

  bool changes_release() const { return instructions_.needs_codename_update(version_codename_); }
  flatpak::Transaction application_transaction() const;
  /// The names of `packages` that are installed now.
  static std::vector<std::string> installed_of(std::vector<std::string> packages);

  /// Writes the instructions' files, with the suffix after each name.
  void create_necessary_files(const std::string& suffix);
  common::Task<> restart_apt();

  const UpgradeInstructions instructions_;
  /// The release that the system moves from: the running one, unless a run to the same release
  /// was cut short after the sources had moved.
  const std::string version_codename_;
  common::Timer& timer_;
  const Logger logger_;
  Label at_ = {common::ProgressPoint::kChecking};
};

}  // namespace upgrader::daemon
