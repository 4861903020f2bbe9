/*
 * Makes property changes on ZFS datasets inside transactions. inTransaction opens one and hands it
 * to the caller's work, and the other functions write through the transaction they are given, so
 * what they change stands or falls with the rest of that work. The tag functions store a whole
 * comma-separated list, not a single entry.
 */
#include "vesk/machines/changes.h"

#include "vesk/log/log.h"
#include "vesk/machines/tags.h"

namespace vesk::machines {

Result<> inTransaction(const Context& ctx, zfs::Zfs& z,
                       const std::function<Result<>(zfs::Transaction&)>& work) {
  auto transaction = z.NewTransaction(ctx);
  if (auto outcome = work(transaction); !outcome) {
    transaction.Cancel();
    return outcome;
  }
  return transaction.Done();
}

Result<> setLastUsed(zfs::Transaction& transaction, const std::string& dataset,
                     const std::string& stamp) {
  return Wrap(transaction.SetProperty(zfs::kLastUsedProp, stamp, dataset),
              "couldn't set last used time to %q: ", stamp);
}

Result<> addTag(zfs::Transaction& transaction, const std::string& dataset, std::string_view id,
                const std::string& tags) {
  return Wrap(transaction.SetProperty(zfs::kBootfsDatasetsProp, tags, dataset),
              "couldn't add %q to BootfsDatasets property of %q: ", id, dataset);
}

Result<bool> removeTag(zfs::Transaction& transaction, const zfs::Dataset& dataset,
                       std::string_view id) {
  // Without the tag nothing is written, so the property is not set on a dataset that has no need
  // of it.
  if (!hasTag(dataset.BootfsDatasets, id)) return false;
  const std::string tags = withoutTag(dataset.BootfsDatasets, id);
  log::Debugf(transaction.Context(), "Setting new bootfs tag %s on %s\n", tags, dataset.Name);
  VESK_TRY(Wrap(transaction.SetProperty(zfs::kBootfsDatasetsProp, tags, dataset.Name),
                "couldn't remove %q to BootfsDatasets property of %q: ", id, dataset.Name));
  return true;
}

}  // namespace vesk::machines
