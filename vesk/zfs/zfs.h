#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "vesk/base/context.h"
#include "vesk/base/result.h"
#include "vesk/zfs/dataset.h"
#include "vesk/zfs/libzfs/interface.h"
#include "vesk/zfs/names.h"
#include "vesk/zfs/no_transaction.h"
#include "vesk/zfs/transaction.h"
#include "vesk/zfs/tree.h"

namespace vesk::zfs {

/// The cache of every filesystem and snapshot of the imported pools, and the way to change them.
///
/// Each change updates the cached records in place, so only what others do calls for a Refresh.
/// There is no lock here: const members may run side by side, anything else must run alone.
class Zfs {
 public:
  struct Options {
    /// Takes the place of the real libzfs::Adapter.
    std::shared_ptr<libzfs::Interface> libzfs;
  };

  /// Builds the cache with one scan.
  static Result<Zfs> New(const Context& ctx, Options options = {});

  /// Scans again, into new records. After a failure the old ones stay.
  Result<> Refresh(const Context& ctx);

  /// Renews only which filesystems are mounted. It asks the mount table, not ZFS, and cannot fail.
  void RefreshMounted();

  /// Every record, each before its children.
  std::vector<DatasetRef> Datasets() const;

  /// The record of that name, or null.
  DatasetRef Find(const std::string& name) const { return tree_.find(name); }

  /// `count` random lower-case letters and digits.
  std::string GenerateID(std::size_t count) const { return libzfs_->GenerateID(count); }

  /// In percent, as the pool is now.
  Result<int> GetPoolFreeSpace(const std::string& pool) const;

  /// The cache must neither move nor end before these do. It may be refreshed.
  Transaction NewTransaction(const Context& ctx) { return {*this, ctx}; }
  NoTransaction NewNoTransaction(const Context& ctx) { return {*this, ctx}; }

 private:
  friend class Transaction;
  friend class NoTransaction;

  explicit Zfs(std::shared_ptr<libzfs::Interface> libzfs) : libzfs_(std::move(libzfs)) {}

  Tree tree_;
  std::shared_ptr<libzfs::Interface> libzfs_;
};

}  // namespace vesk::zfs
