#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "upgrader/common/progress.h"
#include "upgrader/common/timer.h"
#include "upgrader/daemon/apt/transaction.h"
#include "upgrader/daemon/flatpak/transaction.h"
#include "upgrader/daemon/instructions.h"
#include "upgrader/daemon/logger.h"
#include "upgrader/daemon/operation.h"
#include "upgrader/daemon/release_move.h"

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

  /// The move that a check or run before this one left unfinished. Throws when its note makes no
  /// sense: whatever it meant, a move that went on without it could end on no release.
  const std::optional<release_move::Note>& unfinished_move() const;
  /// Whether the package sources must move, from any release that they may name.
  bool changes_release() const { return !releases_to_leave().empty(); }
  /// The running release, and those that an unfinished move left in the lists, but the target.
  std::vector<std::string> releases_to_leave() const;
  /// The note of the move to the instructions' release, which takes up an unfinished one.
  release_move::Note move_note() const;
  flatpak::Transaction application_transaction() const;
  /// The names of `packages` that are installed now.
  static std::vector<std::string> installed_of(std::vector<std::string> packages);

  /// Writes the instructions' files through `create`, with the suffix after each name.
  void create_necessary_files(
      const std::string& suffix,
      const std::function<void(const std::string& path, const std::string& content)>& create);
  common::Task<> restart_apt();

  const UpgradeInstructions instructions_;
  const std::expected<std::optional<release_move::Note>, Glib::Error> unfinished_move_;
  /// The release that the system moves from: the running one, unless a move was cut short, after
  /// which the system may report another release already.
  const std::string version_codename_;
  common::Timer& timer_;
  const Logger logger_;
  Label at_ = {common::ProgressPoint::kChecking};
};

}  // namespace upgrader::daemon
