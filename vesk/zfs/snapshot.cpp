/*
 * Takes snapshots in batches and records on each one the properties of its dataset. Inside one
 * nested transaction, a first pass carries out the requests and caches the new snapshots through
 * adopt; a second writes the properties and reads each snapshot into its record again. The texts
 * written here are the ones that refreshProperties later splits into value and source.
 */
#include "vesk/log/log.h"
#include "vesk/zfs/read_properties.h"
#include "vesk/zfs/write_properties.h"
#include "vesk/zfs/zfs.h"

namespace vesk::zfs {
namespace {

libzfs::UserProperties propertiesToRecord(const Dataset& dataset) {
  const auto& sources = dataset.sources;
  // These two are written even when unset. LastUsed and BootfsDatasets are left out, because a
  // snapshot's stamp is read from its creation time and its tags are not read.
  libzfs::UserProperties properties = {
      {kSnapshotMountpointProp, recordedForm(dataset.Mountpoint, sources.Mountpoint)},
      {kSnapshotCanMountProp, recordedForm(dataset.CanMount, sources.CanMount)},
  };
  // Reading back takes any source but "local" for inherited, so an unset value must be left out or
  // it would return as an inherited one.
  if (sources.BootFS != Source::kNone) {
    properties[kBootfsProp] = recordedForm(dataset.BootFS ? "yes" : "no", sources.BootFS);
  }
  if (sources.LastBootedKernel != Source::kNone) {
    properties[kLastBootedKernelProp] =
        recordedForm(dataset.LastBootedKernel, sources.LastBootedKernel);
  }
  return properties;
}

}  // namespace

Result<> Transaction::SnapshotTogether(const std::string& snapshot,
                                       const std::vector<std::vector<std::string>>& requests,
                                       const UserProperties& user) {
  VESK_TRY(checkValid());
  std::vector<std::vector<std::string>> names;
  std::vector<Record> sources;
  // Every dataset is looked up before the first change, so an unknown name fails with nothing to
  // undo. The sources are flat: {{a, b}, {c}} gives a, b, c.
  for (const auto& datasets : requests) {
    auto& request = names.emplace_back();
    for (const auto& dataset : datasets) {
      sources.push_back(
          VESK_TRY(Wrap(zfs_.tree_.findDatasetByName(dataset), "cannot find %q: %v", dataset)));
      request.push_back(dataset + '@' + snapshot);
    }
  }

  return nestedTransaction([&]() -> Result<> {
    std::vector<libzfs::Handle> handles;
    std::vector<Record> made;
    for (const auto& request : names) {
      VESK_TRY(checkCancelled());
      log::Debugf(ctx_, "ZFS: trying to snapshot %v together", request);
      auto taken = VESK_TRY(Wrap(zfs_.libzfs_->DatasetSnapshots(request, user),
                                 "couldn't create snapshots %v: %v", request));
      for (auto& handle : taken) {
        made.push_back(VESK_TRY(adopt(*handle)));
        handles.push_back(std::move(handle));
      }
    }
    // The index pairs a snapshot with its dataset, which relies on the handles coming back in the
    // order of the request.
    for (std::size_t index = 0; index < made.size(); ++index) {
      VESK_TRY(checkCancelled());
      VESK_TRY(Wrap(handles[index]->SetUserProperties(propertiesToRecord(*sources[index])),
                    "couldn't record properties on snapshot %q: %v", made[index]->Name));
      // The library rereads a handle after a write but ignores a failure to, which would cache
      // the snapshot as unfinished: a new handle reads what ZFS has, or fails.
      const auto written = VESK_TRY(Wrap(zfs_.libzfs_->DatasetOpen(made[index]->Name),
                                         "couldn't fetch property of newly created snapshot: %v"));
      VESK_TRY(Wrap(refreshProperties(ctx_, *made[index], *written),
                    "couldn't fetch property of newly created snapshot: %v"));
    }
    return {};
  });
}

}  // namespace vesk::zfs
