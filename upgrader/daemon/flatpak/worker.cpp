/*
 * Runs a blocking libflatpak transaction on its own thread while a coroutine on the main loop
 * waits for it. The signal handlers run on that thread, where they update the counters and the
 * first failure, and they reach the observer only through `post`. The thread posts its end last,
 * so earlier progress and error calls are made before the coroutine resumes. Only then are the
 * sums and the failure read, which is why no lock is needed.
 */
#include "upgrader/daemon/flatpak/worker.h"

#include <sys/prctl.h>

#include <algorithm>
#include <thread>

#include "upgrader/common/error.h"
#include "upgrader/common/event.h"

namespace upgrader::daemon::flatpak {
namespace {

using common::Task;

/// Has the main loop make the call. Calls are made in the order in which they were posted.
void post(std::function<void()> call) {
  using Call = std::function<void()>;
  // The call is released to a raw pointer for C and owned again in the callback, so it is freed
  // even if it throws.
  g_idle_add_once([](gpointer data) { (*std::unique_ptr<Call>(static_cast<Call*>(data)))(); },
                  std::make_unique<Call>(std::move(call)).release());
}

// Drops the reference to each object as well as the list itself.
void free_objects(GList* list) { g_list_free_full(list, g_object_unref); }

}  // namespace

Worker::Worker(common::Object<FlatpakTransaction> transaction)
    : transaction_(std::move(transaction)) {
  auto* source = transaction_.get();
  // The handlers hold a bare `this`, so the worker must stay where it is while the transaction
  // runs.
  g_signal_connect(source, "add-new-remote", G_CALLBACK(on_add_new_remote), this);
  g_signal_connect(source, "choose-remote-for-ref", G_CALLBACK(on_choose_remote), this);
  g_signal_connect(source, "ready", G_CALLBACK(on_ready), this);
}

Task<> Worker::run(const Observer& observer) {
  observer_ = &observer;
  // Connected only here, because these handlers use `observer_` without a test, and it is null in
  // a dry run.
  g_signal_connect(transaction_.get(), "new-operation", G_CALLBACK(on_new_operation), this);
  g_signal_connect(transaction_.get(), "operation-error", G_CALLBACK(on_operation_error), this);
  co_await run_on_thread("run-flatpak-transaction");
  if (failure_) throw Glib::Error(*failure_);
}

Task<Sizes> Worker::measure(std::vector<std::string>& added_remotes) {
  added_remotes_ = &added_remotes;
  co_await run_on_thread("simulate-flatpak-transaction");
  // "Aborted" is the normal end of a measurement, as `on_ready` stops the transaction on purpose.
  // After either of these errors the sums gathered so far are returned, zero if `on_ready` was
  // never reached.
  if (failure_ && !failure_->matches(FLATPAK_ERROR, FLATPAK_ERROR_ABORTED) &&
      !failure_->matches(FLATPAK_ERROR, FLATPAK_ERROR_ALREADY_INSTALLED)) {
    throw Glib::Error(*failure_);
  }
  co_return sizes_;
}

Task<> Worker::run_on_thread(const char* thread_name) {
  const common::Event<> ended;
  // The jthread joins when the frame goes. After the wait that is brief, but destroying the
  // coroutine earlier blocks until the transaction ends.
  const std::jthread thread([this, thread_name, ended] {
    // Linux keeps 15 characters of a thread's name, so "run-flatpak-transaction" shows as
    // "run-flatpak-tra".
    prctl(PR_SET_NAME, thread_name);
    try {
      common::checked(flatpak_transaction_run, transaction_.get(), nullptr);
    } catch (const Glib::Error& error) {
      if (!failure_) failure_ = error;
    }
    post([ended] { ended.set(); });
  });
  co_await ended;
}

gboolean Worker::on_add_new_remote(FlatpakTransaction* /*transaction*/, int reason,
                                   const char* /*from_id*/, const char* name, const char* /*url*/,
                                   Worker* self) {
  // Only a remote needed for the runtime of an application is accepted; other reasons are
  // declined.
  if (reason != FLATPAK_TRANSACTION_REMOTE_RUNTIME_DEPS) return FALSE;
  // The list belongs to the dry run, which is suspended meanwhile, so this thread may append to
  // it.
  if (self->added_remotes_ != nullptr) self->added_remotes_->emplace_back(name);
  return TRUE;
}

int Worker::on_choose_remote(FlatpakTransaction* /*transaction*/, const char* /*for_ref*/,
                             const char* /*runtime_ref*/, const char* const* remotes,
                             Worker* /*self*/) {
  // The answer is an index into a null-terminated list: 0 takes the first remote, and -1 takes
  // none.
  return remotes != nullptr && *remotes != nullptr ? 0 : -1;
}

gboolean Worker::on_ready(FlatpakTransaction* transaction, Worker* self) {
  const common::Owned<GList, free_objects> operations(
      flatpak_transaction_get_operations(transaction));
  for (const GList* node = operations.get(); node != nullptr; node = node->next) {
    auto* operation = static_cast<FlatpakTransactionOperation*>(node->data);
    self->sizes_.download += flatpak_transaction_operation_get_download_size(operation);
    self->sizes_.installed += flatpak_transaction_operation_get_installed_size(operation);
    ++self->operation_count_;
  }
  // FALSE aborts the transaction before anything is downloaded or installed, which is how a dry
  // run ends once its sums are made.
  return self->observer_ != nullptr ? TRUE : FALSE;
}

void Worker::on_new_operation(FlatpakTransaction* /*transaction*/,
                              FlatpakTransactionOperation* /*operation*/,
                              FlatpakTransactionProgress* progress, Worker* self) {
  ++self->operations_started_;
  g_signal_connect(progress, "changed", G_CALLBACK(on_progress), self);
}

void Worker::on_progress(FlatpakTransactionProgress* progress, Worker* self) {
  // The current operation is already counted, hence the 1 taken off. With 4 operations and the
  // third half done, this is 3 - 1 + 0.5 = 2.5, and the fraction becomes 0.625.
  const double done =
      self->operations_started_ - 1 + (flatpak_transaction_progress_get_progress(progress) / 100.0);
  // bind_front copies the function, the text and the fraction, so the later call reads nothing of
  // the worker. The cap holds if more operations start than `on_ready` counted.
  post(std::bind_front(self->observer_->progress_changed,
                       common::take_string(flatpak_transaction_progress_get_status(progress)),
                       std::min(done / self->operation_count_, 1.0)));
}

gboolean Worker::on_operation_error(FlatpakTransaction* /*transaction*/,
                                    FlatpakTransactionOperation* /*operation*/, GError* error,
                                    int details, Worker* self) {
  // libflatpak keeps its error, while the copy must last until the main loop gets to it.
  const Glib::Error copy(error, /*take_copy=*/true);
  if ((details & FLATPAK_TRANSACTION_ERROR_DETAILS_NON_FATAL) != 0) {
    post(std::bind_front(self->observer_->minor_error, copy));
    // TRUE lets the transaction go on with its other operations; FALSE below ends it.
    return TRUE;
  }
  if (!self->failure_) self->failure_ = copy;
  return FALSE;
}

}  // namespace upgrader::daemon::flatpak
