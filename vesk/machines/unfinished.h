#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vesk/base/context.h"
#include "vesk/base/result.h"
#include "vesk/machines/model.h"
#include "vesk/zfs/zfs.h"

namespace vesk::machines {

using Names = std::vector<std::string>;

// A save takes the snapshots of each pool in one request, those on other pools than its root's
// first, and ZFS carries out each request whole or not at all. Each snapshot carries kSaveProp from
// the request that makes it, which proves it ours: a person's snapshot of the same name lacks it.
// Then the save records on each snapshot its dataset's properties, the root's last. Until the
// root's snapshot has them it makes no state, and no home's snapshot that lacks them makes one, so
// a cut leaves what these find. The removal of a snapshot state destroys the root's first: a cut
// leaves the snapshots of the system's datasets, and the homes' stay as user states.

/// What a save writes in kSaveProp.
inline constexpr std::string_view kSystemSave = "system";
inline constexpr std::string_view kUserSave = "user";

/// What one save takes.
struct Save {
  std::string_view kind;  ///< kSystemSave or kUserSave.
  std::string root;       ///< The dataset whose snapshot is the state, once it has its properties.
  DatasetList datasets;   ///< All that it takes, the root among them.
};

/// The machine's own state and its users' homes.
Save systemSave(const Machine& machine);

/// The home of one user.
Save userSave(const State& home);

/// Whether a snapshot carries our record of its dataset's properties.
bool recordsProperties(const zfs::Dataset& snapshot);

/// A snapshot that a save made, and that lacks the record which it writes afterwards.
bool isUnfinished(const zfs::Dataset& snapshot);

/// Whether a snapshot carries kSaveProp or our record: one that has neither, a person made.
bool madeByUs(const zfs::Dataset& snapshot);

/// The snapshots named `name` of the save's datasets that a cut save of this kind left, in their
/// order with the root's last, as they must be destroyed. None if the root's snapshot has its
/// properties. Without an unfinished root of ours, a home's snapshot of a system save that has its
/// properties is a user state that outlived its system state, and stays. So does what we cannot
/// tell as ours; on a system or boot dataset our record of the properties is proof enough.
Names unfinishedSave(const zfs::Zfs& z, const Save& save, std::string_view name);

/// The snapshots named `name` of the save's datasets that neither carry kSaveProp nor our record:
/// a person made them, and a save of that name must not destroy them.
Names madeByOthers(const zfs::Zfs& z, const Save& save, std::string_view name);

/// What cut saves and removals of any name left on the machines' datasets and their users' homes:
/// what unfinishedSave finds, and the snapshots of their system and boot datasets that have our
/// record but belong to no state. The root of each save comes after its other snapshots.
Names unfinishedSaves(const zfs::Zfs& z, const Model& model);

// The removal of a clone in a machine's history first sets canmount "off" on its root, which takes
// the state out of the model, then untags its homes, destroys its boot datasets and destroys its
// root's group last. Nothing else of ours writes "off" on a system root, but a person may, so only
// a removal by name clears what a cut left, and a collection leaves it.

/// A filesystem state whose removal was cut short, as the model would have it but for the mark.
struct UnfinishedRemoval {
  State state;        ///< Its own group and those of its boot datasets.
  DatasetList homes;  ///< The user filesystems still tagged for it.
};

/// The clone that `id` names whose removal was cut short, with what is left of its state: an
/// unmounted filesystem with mountpoint "/", canmount "off" and our bootfs flag, whose chain of
/// origins ends at one of the model's machines. None if there is none; an error if `id` names
/// several.
Result<std::optional<UnfinishedRemoval>> unfinishedRemoval(const Context& ctx, const Model& model,
                                                           std::string_view id);

/// Destroys each snapshot alone, in their order, stopping at the first that cannot be.
Result<> destroySnapshots(const Context& ctx, zfs::Zfs& z, const Names& names);

}  // namespace vesk::machines
