#pragma once

#include <flatpak.h>
#include <glibmm/error.h>

#include <optional>
#include <string>
#include <vector>

#include "upgrader/common/owned.h"
#include "upgrader/common/task.h"
#include "upgrader/daemon/flatpak/transaction.h"

namespace upgrader::daemon::flatpak {

/// Runs one libflatpak transaction on a thread and answers the questions that it asks there. Used
/// once. The main loop leaves the members alone until that thread has ended.
class Worker {
 public:
  explicit Worker(common::Object<FlatpakTransaction> transaction);
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  common::Task<> run(const Observer& observer);
  /// Stops as soon as the operations are known. Adds the name of each remote that libflatpak adds.
  common::Task<Sizes> measure(std::vector<std::string>& added_remotes);

 private:
  common::Task<> run_on_thread(const char* thread_name);

  static gboolean on_add_new_remote(FlatpakTransaction*, int reason, const char* from_id,
                                    const char* name, const char* url, Worker* self);
  static int on_choose_remote(FlatpakTransaction*, const char* for_ref, const char* runtime_ref,
                              const char* const* remotes, Worker* self);
  static gboolean on_ready(FlatpakTransaction* transaction, Worker* self);
  static void on_new_operation(FlatpakTransaction*, FlatpakTransactionOperation*,
                               FlatpakTransactionProgress* progress, Worker* self);
  static void on_progress(FlatpakTransactionProgress* progress, Worker* self);
  static gboolean on_operation_error(FlatpakTransaction*, FlatpakTransactionOperation*,
                                     GError* error, int details, Worker* self);

  common::Object<FlatpakTransaction> transaction_;
  const Observer* observer_ = nullptr;                 ///< Only in a run.
  std::vector<std::string>* added_remotes_ = nullptr;  ///< Only in a dry run.
  Sizes sizes_;
  int operation_count_ = 0;
  int operations_started_ = 0;
  std::optional<Glib::Error> failure_;  ///< The first: what follows it says only "aborted".
};

}  // namespace upgrader::daemon::flatpak
