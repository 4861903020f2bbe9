/*
 * Keeps the undo steps of a transaction and decides when they run. A failed operation unwinds to
 * the count at its start, Cancel and a cancelled Done unwind everything, and a committed Done
 * drops the steps. They run from last to first, so a change is undone before those it builds on.
 */
#include "vesk/zfs/transaction.h"

#include <tuple>

#include "vesk/log/log.h"
#include "vesk/zfs/read_properties.h"
#include "vesk/zfs/zfs.h"

namespace vesk::zfs {

Transaction::Transaction(Zfs& zfs, const vesk::Context& ctx) : zfs_(zfs) {
  std::tie(ctx_, cancel_) = ctx.WithCancel();
}

Transaction::~Transaction() {
  if (state_ == State::kOpen) std::ignore = Done();
}

void Transaction::Cancel() {
  if (state_ != State::kOpen) return;
  cancel_();
  revertTo(0);
}

Result<> Transaction::Done() {
  log::Debugf(ctx_, "ZFS: ending transaction");
  // The outcome is settled once, so a context cancelled after a commit changes nothing. Cancel
  // leaves the state open; Done then turns it into kUndone.
  if (state_ == State::kOpen) state_ = ctx_.Cancelled() ? State::kUndone : State::kCommitted;
  if (state_ == State::kUndone) revertTo(0);
  reverts_.clear();
  log::Debugf(ctx_, "ZFS: transaction done");
  return state_ == State::kUndone ? CancellationError() : Result<>();
}

Result<> Transaction::checkValid() const {
  if (state_ != State::kOpen) {
    Fatal(i18n::Translate(
        "The ZFS transaction object has already been used and Done() was called. It can't be "
        "reused"));
  }
  return checkCancelled();
}

Result<> Transaction::checkCancelled() const {
  return ctx_.Cancelled() ? CancellationError() : Result<>();
}

void Transaction::revertTo(std::size_t kept) {
  if (reverts_.size() > kept) log::Debugf(ctx_, "ZFS: reverting all in progress zfs transactions");
  for (; reverts_.size() > kept; reverts_.pop_back()) {
    if (const auto reverted = reverts_.back()(); !reverted) {
      log::Warningf(ctx_, Untranslated("%v"),
                    Wrap(reverted.error(), "An error occurred when reverting a Zfs transaction: "));
    }
  }
}

Result<> Transaction::nestedTransaction(const std::function<Result<>()>& operation) {
  // If three steps exist and the operation adds two before failing, revertTo(3) runs the fifth,
  // then the fourth. Each nested call remembers its own count.
  const auto kept = reverts_.size();
  auto result = operation();
  if (!result) {
    log::Debugf(ctx_, "ZFS: an error occurred: %v", result.error());
    log::Debugf(ctx_, "ZFS: Cancelling nested transaction");
    revertTo(kept);
  }
  return result;
}

Result<Record> Transaction::adopt(libzfs::DZFSInterface& handle) {
  auto record = newRecord(handle);
  // Registered before the steps below can fail. The tree indexes a record even if its parent is
  // missing, so the undo can still find it by name.
  registerRevert([this, name = record->Name]() -> Result<> {
    const auto destroy = [&]() -> Result<> {
      const auto made = VESK_TRY(zfs_.tree_.findDatasetByName(name));
      return zfs_.NewNoTransaction(ctx_).destroyOne(made);
    };
    return Wrap(destroy(), "couldn't destroy %q for cleanup: %v", name);
  });

  if (const auto refreshed = refreshProperties(ctx_, *record, handle); !refreshed) {
    const auto& cause = refreshed.error();
    if (record->IsSnapshot) {
      log::Warningf(ctx_, "couldn't fetch property of newly created snapshot: %v", cause);
    } else {
      log::Warningf(ctx_, "couldn't fetch property of newly created dataset: %v", cause);
    }
  }
  // Comes after the refresh, because the tree indexes a clone by the Origin that was just read.
  VESK_TRY(zfs_.tree_.add(record));
  return record;
}

}  // namespace vesk::zfs
