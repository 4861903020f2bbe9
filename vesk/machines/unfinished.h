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

// A system save takes its snapshots in several requests. Those on other pools than the root's come
// first, one request each, with their properties recorded in it. Those on the root's pool come in
// one request together, and their properties are recorded afterwards, the root's last. Until the
// root's snapshot has its properties it makes no state, so a save that was cut short leaves
// snapshots that no state holds, which these find. The removal of a snapshot state destroys the
// root's first, and a cut leaves the same.

/// The snapshots named `name` that a cut save of the machine's own state left, the root's last, as
/// they must be destroyed. None if the machine has a state of that name. Of a user's home only a
/// snapshot made together with an unfinished one of the root counts: any other is a user state.
Names unfinishedSave(const zfs::Zfs& z, const Machine& machine, std::string_view name);

/// What cut saves and removals of any name left that cannot be a person's: the snapshots of the
/// machines' system and boot datasets that carry our record of their properties but belong to no
/// state. Roots aside, since the snapshot of a root is what a retry or a removal by name goes by.
Names unfinishedSaves(const Model& model);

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
