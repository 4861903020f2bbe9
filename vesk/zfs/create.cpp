/*
 * Creates one filesystem on ZFS with its properties in the same request, then passes the handle to
 * adopt, all inside a nested transaction.
 */
#include "vesk/log/log.h"
#include "vesk/zfs/zfs.h"

namespace vesk::zfs {

Result<> Transaction::Create(const std::string& name, const std::string& mountpoint,
                             const std::string& canmount, const libzfs::UserProperties& user) {
  VESK_TRY(checkValid());
  log::Debugf(ctx_, "ZFS: trying to Create %q with mountpoint %q", name, mountpoint);

  libzfs::NativeProperties properties = {{libzfs::Prop::kCanMount, canmount}};
  // An empty mountpoint is not sent, so the new dataset inherits one from its parent.
  if (!mountpoint.empty()) properties[libzfs::Prop::kMountpoint] = mountpoint;
  return nestedTransaction([&]() -> Result<> {
    const auto handle = VESK_TRY(
        Wrap(zfs_.libzfs_->DatasetCreate(name, libzfs::DatasetType::kFilesystem, properties, user),
             "can't create %q: %v", name));
    VESK_TRY(adopt(*handle));
    return {};
  });
}

}  // namespace vesk::zfs
