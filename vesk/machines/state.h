#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "vesk/machines/clock.h"
#include "vesk/zfs/dataset.h"

namespace vesk::machines {

template <class T>
using ByName = std::map<std::string, T, std::less<>>;

/// Records of the dataset cache, which the Model keeps alive.
using DatasetList = std::vector<const zfs::Dataset*>;

/// One version of an installed system, or of a user's home: live filesystems, clones or snapshots.
struct State {
  explicit State(const zfs::Dataset& root);

  /// The name of the root dataset.
  std::string ID;

  /// Groups by the name of their root, each being the root and then its descendants. One has the
  /// name ID; any other is a system state's boot datasets.
  ByName<DatasetList> Datasets;

  /// Of a system state: the state of each user who is linked to it.
  ByName<const State*> Users;

  /// Of a user state: the system state that it was made for, if any.
  const State* linked_to = nullptr;

  const zfs::Dataset& root() const { return *root_; }
  bool isSnapshot() const { return ID.contains('@'); }
  bool isMountedRoot() const { return root_->Mounted && root_->Mountpoint == "/"; }

  /// For a snapshot, when it was taken. kZeroTime if the state was never used.
  Time LastUsed() const { return timeFromStamp(root_->LastUsed); }

  /// Group after group, in name order.
  DatasetList getDatasets() const;
  DatasetList getUsersDatasets() const;

  /// Both of those, one after the other.
  DatasetList getDatasetsWithUsers() const;

  /// The system state that has this one among its Users. That is `linked_to`, unless the user has
  /// two homes there and the other took the place.
  const State* parentSystemState() const;

  /// Whether the root of a group is tagged for some system state.
  bool linkedToSystemState() const;

 private:
  const zfs::Dataset* root_;
};

/// An installed system. As a State it is its own current state, whose root is no clone.
struct Machine : State {
  explicit Machine(const zfs::Dataset& root) : State(root), IsVesk(root.BootFS) {}

  /// Whether we manage it.
  bool IsVesk;

  /// By user, then by key. The key is the state's ID, except that a filesystem with several tags is
  /// a state once for each system state, whose ID is then part of the key.
  ByName<ByName<const State*>> AllUsersStates;

  /// The snapshots of the root, the clones that descend from them, and their snapshots.
  ByName<State> History;

  std::span<const zfs::Dataset* const> PersistentDatasets;

  /// The report on this machine. `full` adds kernels and datasets.
  std::string Info(bool full) const;
};

void append(DatasetList& list, const DatasetList& more);

/// The datasets of `list` that are not in `others`.
DatasetList diffDatasets(DatasetList list, const DatasetList& others);

}  // namespace vesk::machines
