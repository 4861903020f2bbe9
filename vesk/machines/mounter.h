#pragma once

#include <string>

#include "vesk/base/result.h"

namespace vesk::machines {

/// Mounts and unmounts users' homes.
class Mounter {
 public:
  virtual ~Mounter() = default;
  /// Makes the directory first if it is missing, as ZFS does.
  virtual Result<> Mount(const std::string& dataset, const std::string& directory) = 0;
  virtual Result<> Unmount(const std::string& directory) = 0;
};

class SystemMounter : public Mounter {
 public:
  Result<> Mount(const std::string& dataset, const std::string& directory) override;
  Result<> Unmount(const std::string& directory) override;
};

}  // namespace vesk::machines
