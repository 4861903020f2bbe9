#include "vesk/log/log.h"
#include "vesk/zfs/read_properties.h"
#include "vesk/zfs/write_properties.h"
#include "vesk/zfs/zfs.h"

namespace vesk::zfs {
namespace {

libzfs::UserProperties propertiesToRecord(const Dataset& dataset) {
  const auto& sources = dataset.sources;
  libzfs::UserProperties properties = {
      {kSnapshotMountpointProp, recordedForm(dataset.Mountpoint, sources.Mountpoint)},
      {kSnapshotCanMountProp, recordedForm(dataset.CanMount, sources.CanMount)},
  };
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

Result<> Transaction::Snapshot(const std::string& snapshot, const std::string& dataset,
                               Recursive recursive) {
  VESK_TRY(checkValid());
  log::Debugf(ctx_, "ZFS: trying to snapshot %q, recursive: %v", dataset,
              recursive == Recursive::kYes);
  const auto record =
      VESK_TRY(Wrap(zfs_.tree_.findDatasetByName(dataset), "cannot find %q: %v", dataset));
  return nestedTransaction([&] { return snapshotRecursive(*record, snapshot, recursive); });
}

Result<> Transaction::SnapshotTogether(const std::string& snapshot,
                                       const std::vector<std::vector<std::string>>& requests,
                                       const UserProperties& user) {
  VESK_TRY(checkValid());
  std::vector<std::vector<std::string>> names;
  std::vector<Record> sources;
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
    for (std::size_t index = 0; index < made.size(); ++index) {
      VESK_TRY(checkCancelled());
      VESK_TRY(Wrap(handles[index]->SetUserProperties(propertiesToRecord(*sources[index])),
                    "couldn't record properties on snapshot %q: %v", made[index]->Name));
      VESK_TRY(Wrap(refreshProperties(ctx_, *made[index], *handles[index]),
                    "couldn't fetch property of newly created snapshot: %v"));
    }
    return {};
  });
}

Result<> Transaction::snapshotRecursive(const Dataset& dataset, const std::string& snapshot,
                                        Recursive recursive) {
  VESK_TRY(checkCancelled());
  log::Debugf(ctx_, "Trying to snapshot %q", dataset.Name);
  const auto name = dataset.Name + '@' + snapshot;
  const auto handle =
      VESK_TRY(Wrap(zfs_.libzfs_->DatasetSnapshot(name, propertiesToRecord(dataset)),
                    "couldn't create snapshot %q: %v", name));
  VESK_TRY(adopt(*handle));
  if (recursive == Recursive::kNo) return {};

  for (const auto& child : dataset.filesystems) {
    VESK_TRY(Wrap(snapshotRecursive(*child, snapshot, recursive),
                  "stop snapshotting dataset for %q: %v", dataset.Name));
  }
  return {};
}

}  // namespace vesk::zfs
