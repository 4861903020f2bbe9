#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vesk/base/context.h"
#include "vesk/base/result.h"
#include "vesk/zfs/dataset.h"
#include "vesk/zfs/tree.h"

namespace vesk::zfs {

class Zfs;

/// What cannot be undone, and so takes no part in a transaction. Its context only carries the log:
/// a cancellation stops nothing here.
class NoTransaction {
 public:
  const vesk::Context& Context() const { return ctx_; }

  /// Destroys a filesystem with the filesystems below it, or a snapshot with its namesakes on the
  /// filesystems below, deepest first. It refuses at once what has clones, and a filesystem that
  /// has a snapshot anywhere below it. After a later failure, what was destroyed stays destroyed.
  Result<> Destroy(const std::string& name);

  /// Destroys one snapshot, and none of its namesakes below. It refuses one that has clones.
  Result<> DestroySnapshot(const std::string& name);

  /// All that must be destroyed before `dataset` can be, in an order in which it can be.
  std::vector<DatasetRef> Dependencies(const Dataset& dataset) const;

 private:
  friend class Zfs;
  friend class Transaction;

  NoTransaction(Zfs& zfs, vesk::Context ctx) : zfs_(zfs), ctx_(std::move(ctx)) {}

  Result<> checkNoClone(const Dataset& dataset) const;
  Result<> destroyRecursive(const Record& record, std::string_view snapshot);
  Result<> destroyOne(const Record& record);

  Zfs& zfs_;
  vesk::Context ctx_;
};

}  // namespace vesk::zfs
