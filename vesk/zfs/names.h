#pragma once

#include <string>
#include <string_view>

namespace vesk::zfs {

/// The properties that Transaction::SetProperty accepts.
inline constexpr char kCanMountProp[] = "canmount";
inline constexpr char kMountpointProp[] = "mountpoint";
inline constexpr char kBootfsProp[] = "com.morvex.vesk:bootfs";
inline constexpr char kLastUsedProp[] = "com.morvex.vesk:last-used";
inline constexpr char kLastBootedKernelProp[] = "com.morvex.vesk:last-booted-kernel";
inline constexpr char kBootfsDatasetsProp[] = "com.morvex.vesk:bootfs-datasets";
/// A snapshot has no native mountpoint or canmount, so it records its dataset's in these.
inline constexpr char kSnapshotCanMountProp[] = "com.morvex.vesk:canmount";
inline constexpr char kSnapshotMountpointProp[] = "com.morvex.vesk:mountpoint";
/// Which kind of save made a snapshot. The request that makes it gives it, so it proves the
/// snapshot ours from the start; it is never written later.
inline constexpr char kSaveProp[] = "com.morvex.vesk:save";

struct SnapshotName {
  std::string_view dataset;
  std::string_view snapshot;
};

/// Splits at the last "@". Without one, all is the dataset's name.
SnapshotName splitSnapshotName(std::string_view name);

/// The dataset of a snapshot, the parent of a filesystem, or "." above a pool's root dataset.
std::string_view parentName(std::string_view name);

/// What Transaction::Clone calls the clone of a snapshot of `dataset`. With the suffix "xyz":
///
///     rpool/ROOT/os_abc/var           rpool/ROOT/os_xyz/var
///     my_pool/ROOT/os                 my_pool/ROOT/os_xyz
///     rpool/USERDATA/mary_ann_abc     rpool/USERDATA/mary_ann_xyz
std::string CloneName(std::string_view dataset, std::string_view suffix);

}  // namespace vesk::zfs
