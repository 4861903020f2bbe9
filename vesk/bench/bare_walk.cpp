/*
 * Walks the datasets of all pools recursively through libzfs, fetching a fixed set of properties
 * from each and dropping the values. BareWalk starts visit at the root of each pool, and visit
 * reads a dataset, descends into its children and closes it.
 */
#include "vesk/bench/bare_walk.h"

#include <libzfs.h>

#include <initializer_list>

#include "vesk/zfs/names.h"

namespace vesk::zfs {
namespace {

void readNative(zfs_handle_t* dataset, std::initializer_list<zfs_prop_t> properties) {
  char value[ZFS_MAXPROPLEN];
  char from[ZFS_MAX_DATASET_NAME_LEN];
  zprop_source_t source{};
  for (const auto property : properties) {
    zfs_prop_get(dataset, property, value, sizeof value, &source, from, sizeof from, B_TRUE);
  }
}

void readUser(zfs_handle_t* dataset, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    nvlist_t* property = nullptr;
    // The fnvlist calls below abort when a name is absent, so a property that is not set has to be
    // skipped here.
    if (nvlist_lookup_nvlist(zfs_get_user_props(dataset), name, &property) != 0) continue;
    fnvlist_lookup_string(property, ZPROP_VALUE);
    fnvlist_lookup_string(property, ZPROP_SOURCE);
  }
}

int visit(zfs_handle_t* dataset, void* /*data*/) {
  if (zfs_get_type(dataset) == ZFS_TYPE_SNAPSHOT) {
    readNative(dataset, {ZFS_PROP_NAME, ZFS_PROP_CREATION});
    readUser(dataset, {kSnapshotMountpointProp, kSnapshotCanMountProp});
  } else {
    readNative(dataset, {ZFS_PROP_NAME, ZFS_PROP_CANMOUNT, ZFS_PROP_MOUNTPOINT, ZFS_PROP_ORIGIN,
                         ZFS_PROP_MOUNTED});
    readUser(dataset, {kLastUsedProp, kBootfsDatasetsProp});
  }
  readUser(dataset, {kBootfsProp, kLastBootedKernelProp});
  const int status = zfs_iter_children(dataset, visit, nullptr);
  // The callback owns the handle it is given. It is closed only after the children, which are
  // reached through it, and on failure too.
  zfs_close(dataset);
  return status;
}

}  // namespace

void BareWalk() {
  // The library handle is opened by the first call and reused, so later repetitions do not pay for
  // it.
  static libzfs_handle_t* const library = libzfs_init();
  libzfs_mnttab_cache(library, B_TRUE);
  if (zfs_iter_root(library, visit, nullptr) != 0) abort();
}

}  // namespace vesk::zfs
