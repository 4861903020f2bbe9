/*
 * Marks the datasets of the booted or current state as in use. Commit runs commitBootedState in
 * one transaction: it moves the state's tag to the user datasets now in use, stamps the time,
 * records the kernel and promotes clones; then the model is refreshed. UpdateLastUsed only stamps,
 * and works on the current state where Commit works on the booted one. Neither changes a thing
 * when the machine isn't Vesk.
 */
#include <tuple>

#include "vesk/log/log.h"
#include "vesk/machines/changes.h"
#include "vesk/machines/cmdline.h"
#include "vesk/machines/machines.h"
#include "vesk/machines/tags.h"

namespace vesk::machines {
namespace {

/// Leaves the tag `id` on the `used` datasets, and on no others of `all`.
Result<> switchUsersDatasetsTags(zfs::Transaction& transaction, const std::string& id,
                                 const DatasetList& all, const DatasetList& used) {
  for (const auto* dataset : diffDatasets(all, used)) {
    if (!hasTag(dataset->BootfsDatasets, id)) continue;
    log::Infof(transaction.Context(), "Untagging user dataset: %q", dataset->Name);
    std::ignore = VESK_TRY(removeTag(transaction, *dataset, id));
  }
  for (const auto* dataset : used) {
    const std::string tags = dataset->BootfsDatasets;
    // A dataset that carries just this tag and was never stamped has its list written again
    // unchanged. Otherwise a missing tag is appended: "a" with the id "b" becomes "a,b".
    const bool never_committed = tags == id && dataset->LastUsed == 0;
    if (hasTag(tags, id) && !never_committed) continue;
    log::Infof(transaction.Context(), "Tag current user dataset: %q", dataset->Name);
    VESK_TRY(addTag(transaction, dataset->Name, id, never_committed ? tags : tags + "," + id));
  }
  return {};
}

Result<> stampAll(zfs::Transaction& transaction, const DatasetList& datasets,
                  const std::string& stamp) {
  for (const auto* dataset : datasets) VESK_TRY(setLastUsed(transaction, dataset->Name, stamp));
  return {};
}

/// True if the kernel is another than last time.
Result<bool> recordKernel(zfs::Transaction& transaction, const zfs::Dataset& root,
                          const std::string& kernel) {
  log::Infof(transaction.Context(), "Set latest booted kernel to %q\n", kernel);
  // A command line that names no kernel gives an empty string, which is compared and stored like
  // any other.
  if (root.LastBootedKernel == kernel) return false;
  VESK_TRY(Wrap(transaction.SetProperty(zfs::kLastBootedKernelProp, kernel, root.Name),
                "couldn't set last booted kernel to %q ", kernel));
  return true;
}

/// True if it promoted any.
Result<bool> promoteDatasets(zfs::Transaction& transaction, const DatasetList& datasets) {
  bool changed = false;
  for (const auto* dataset : datasets) {
    if (dataset->Origin.empty()) continue;  // Promoting its parent may have seen to that.
    log::Infof(transaction.Context(), "Promoting dataset: %q", dataset->Name);
    VESK_TRY(
        Wrap(transaction.Promote(dataset->Name), "couldn't promote dataset %q: ", dataset->Name));
    changed = true;
  }
  return changed;
}

Result<bool> commitBootedState(zfs::Transaction& transaction, const Model& model) {
  const Context& ctx = transaction.Context();
  const State& booted = *model.booted;
  const DatasetList system = booted.getDatasets();
  const DatasetList users = model.bootedUsersDatasets();
  // Tagging comes before stamping, because it recognises a dataset that was never committed by its
  // last-used time of 0.
  VESK_TRY(switchUsersDatasetsTags(transaction, booted.ID, model.allUsersDatasets, users));

  // One stamp serves both lists, so that the system datasets and the users' datasets carry the
  // same time.
  const std::string stamp = currentStamp();
  log::Infof(ctx, "set current time to %q", stamp);
  VESK_TRY(stampAll(transaction, system, stamp));
  VESK_TRY(stampAll(transaction, users, stamp));
  // The result starts here: new tags and stamps do not count as a change, but another kernel or a
  // promotion does.
  bool changed =
      VESK_TRY(recordKernel(transaction, booted.root(), kernelFromCmdline(model.cmdline)));

  log::Infof(ctx, "Promoting user datasets");
  changed |= VESK_TRY(promoteDatasets(transaction, users));
  log::Infof(ctx, "Promoting system datasets");
  changed |= VESK_TRY(promoteDatasets(transaction, system));
  return changed;
}

}  // namespace

Result<bool> Machines::Commit(const Context& ctx) {
  if (!CurrentIsVesk()) {
    log::Infof(ctx, "Current machine isn't Vesk, nothing to commit on boot");
    return false;
  }
  log::Infof(ctx, "Committing boot for %q", bootParametersFromCmdline(cmdline_).root);

  // The work can return only success or an error, so the flag leaves the lambda by reference.
  bool changed = false;
  VESK_TRY(transact(ctx, [&](zfs::Transaction& transaction) -> Result<> {
    changed = VESK_TRY(commitBootedState(transaction, model_));
    return {};
  }));
  // If this fails the caller gets an error, although the transaction has already gone through.
  VESK_TRY(Refresh(ctx));
  return changed;
}

Result<> Machines::UpdateLastUsed(const Context& ctx) {
  if (!CurrentIsVesk()) {
    log::Infof(ctx, "Current machine isn't Vesk, nothing to update");
    return {};
  }
  const std::string stamp = currentStamp();
  log::Infof(ctx, "Updating last used to %v", stamp);

  // The states read their time from the records, so there is nothing to rebuild.
  return transact(ctx, [&](zfs::Transaction& transaction) {
    return stampAll(transaction, model_.current->getDatasetsWithUsers(), stamp);
  });
}

}  // namespace vesk::machines
