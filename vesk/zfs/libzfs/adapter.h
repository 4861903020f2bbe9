#pragma once

#include "vesk/zfs/libzfs/interface.h"

namespace vesk::zfs::libzfs {

/// The real ZFS. It has no state of its own: the process opens libzfs once, on first use.
class Adapter : public Interface {
 public:
  Result<Handle> DatasetOpen(const std::string& name) override;
  Result<> DatasetOpenAll(const Visitor& visit) override;
  Result<Handle> DatasetCreate(const std::string& name, DatasetType type,
                               const NativeProperties& native, const UserProperties& user) override;
  Result<Handle> DatasetSnapshot(const std::string& name,
                                 const UserProperties& properties) override;
  Result<std::vector<Handle>> DatasetSnapshots(const std::vector<std::string>& names,
                                               const UserProperties& properties) override;
  bool IsMounted(const std::string& name) override;
  Result<Pool> PoolOpen(const std::string& name) override;
  std::string GenerateID(std::size_t count) override;
};

}  // namespace vesk::zfs::libzfs
