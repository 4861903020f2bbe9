#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "vesk/base/context.h"
#include "vesk/base/result.h"
#include "vesk/zfs/libzfs/interface.h"
#include "vesk/zfs/tree.h"

namespace vesk::zfs {

class Zfs;
struct Settable;

enum class Recursive : bool { kNo, kYes };
enum class SkipExisting : bool { kNo, kYes };
enum class Force : bool { kNo, kYes };

/// By name. A new dataset has them from the request that makes it.
using UserProperties = libzfs::UserProperties;

/// The changes of one request, which stay unless it is cancelled:
///
///     auto transaction = zfs.NewTransaction(ctx);
///     if (auto saved = transaction.SnapshotTogether("before", {{name}}, mark); !saved) {
///       transaction.Cancel();
///       return saved;
///     }
///     return transaction.Done();
///
/// An operation that fails takes back its own changes and leaves the earlier ones. Once the
/// caller's context is cancelled every operation fails, and Done undoes them all. All work, undoing
/// included, happens on the caller's thread.
class Transaction {
 public:
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  /// Calls Done, if nobody has.
  ~Transaction();

  /// The caller's context, which is also cancelled by Cancel.
  const vesk::Context& Context() const { return ctx_; }

  /// Undoes every change now, the last first. A step that fails is logged, and the others still
  /// run.
  void Cancel();

  /// Ends the transaction. The changes stay, unless it was cancelled: then they are undone and the
  /// result is a CancellationError. Any operation but SetProperty is a fatal error afterwards.
  Result<> Done();

  /// Makes a filesystem, unmounted, with its user properties from the start. With an empty
  /// mountpoint it inherits one.
  Result<> Create(const std::string& name, const std::string& mountpoint,
                  const std::string& canmount, const UserProperties& user = {});

  /// Takes `dataset`@`snapshot` of the datasets of each list in one request, the lists in their
  /// order. ZFS carries out a request whole or not at all, and refuses one that spans pools. Each
  /// snapshot has `user` from the start. Then it records each dataset's properties on its snapshot,
  /// in the order of the lists: until the last one has them, all are plainly unfinished.
  Result<> SnapshotTogether(const std::string& snapshot,
                            const std::vector<std::vector<std::string>>& requests,
                            const UserProperties& user = {});

  /// Clones the snapshot `name` to its CloneName, with the properties that were local when it was
  /// taken, but never mounted automatically. The new root also has `root_user` from the start, and
  /// those below it inherit them.
  Result<> Clone(const std::string& name, const std::string& suffix, SkipExisting skipExisting,
                 Recursive recursive, const UserProperties& root_user = {});

  /// Sets one of the properties of names.h. Unless forced, it leaves an inherited value alone, and
  /// succeeds.
  Result<> SetProperty(const std::string& name, const std::string& value,
                       const std::string& dataset, Force force = Force::kNo);

  /// Promotes a clone and the clones below it, until none of them has an origin.
  Result<> Promote(const std::string& name);

 private:
  friend class Zfs;
  struct Cloning;

  /// Undoes one change. It finds its datasets by name, because a Refresh may have come between.
  using Revert = std::function<Result<>()>;

  Transaction(Zfs& zfs, const vesk::Context& ctx);

  Result<> checkValid() const;
  Result<> checkCancelled() const;
  void registerRevert(Revert revert) { reverts_.push_back(std::move(revert)); }
  void revertTo(std::size_t kept);

  /// Runs an operation of several changes, and undoes them if it fails.
  Result<> nestedTransaction(const std::function<Result<>()>& operation);

  /// Caches what was just made on ZFS, and arranges for an undo to destroy it.
  Result<Record> adopt(libzfs::DZFSInterface& handle);

  Result<> cloneRecursive(const Dataset& dataset, const Dataset& snapshot, const Cloning& cloning);
  Result<> cloneDataset(const Dataset& snapshot, const std::string& target,
                        SkipExisting skipExisting, UserProperties user);
  Result<> writeProperty(Dataset& dataset, const Settable& property, const std::string& value);
  Result<> promoteRecursive(const Dataset& dataset);

  /// Swaps a clone with the dataset that it was made from, whose name is the result.
  Result<std::string> promoteOnce(const std::string& name);

  Zfs& zfs_;
  vesk::Context ctx_;
  CancelFunc cancel_;
  std::vector<Revert> reverts_;
  enum class State { kOpen, kCommitted, kUndone } state_ = State::kOpen;
};

}  // namespace vesk::zfs
