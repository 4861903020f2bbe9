#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vesk/base/result.h"

/// The seam between the dataset layer and ZFS. A failure carries the library's own description.
namespace vesk::zfs::libzfs {

/// The native dataset properties that we use, as libzfs numbers them.
enum class Prop {
  kCreation = 1,
  kMounted = 6,
  kOrigin = 7,
  kMountpoint = 13,
  kName = 27,
  kCanMount = 28,
};

enum class DatasetType { kFilesystem = 1, kSnapshot = 2, kVolume = 4, kBookmark = 16 };

struct Property {
  /// The literal form: numbers in decimal, times in Unix seconds.
  std::string Value;
  /// "local", "received" or "none"; for a native property also "default", "inherited" or
  /// "temporary"; for an inherited user property the dataset that it comes from.
  std::string Source;

  bool operator==(const Property&) const = default;
};

using NativeProperties = std::map<Prop, std::string>;
using UserProperties = std::map<std::string, std::string>;

struct Pool {
  std::string capacity;  ///< Percent used.
  std::string altroot;   ///< "-" when the pool was imported without one.
};

/// Kinds of error. ZFS suspends a pool that has lost its disks, which makes it unavailable.
struct NotFound {};
struct PoolUnavailable {};

class DZFSInterface;
using Handle = std::unique_ptr<DZFSInterface>;

/// Is lent one opened dataset after another. An error ends the walk and becomes its result.
using Visitor = std::function<Result<>(DZFSInterface&)>;

/// One opened dataset. It shows the dataset as it was when opened, weighs about 10 KB and keeps
/// other threads out of the library: open it for one job, and close it on the same thread.
class DZFSInterface {
 public:
  virtual ~DZFSInterface() = default;

  virtual DatasetType Type() const = 0;
  bool IsSnapshot() const { return Type() == DatasetType::kSnapshot; }

  /// Empty where the property does not apply, like the origin of what is no clone.
  virtual Property GetProperty(Prop prop) const = 0;

  /// A property that is not set reads "-", from the source "none".
  virtual Result<Property> GetUserProperty(const char* name) const = 0;

  /// Orders the snapshots of a dataset exactly, which their creation seconds do not.
  virtual std::uint64_t CreationOrder() const = 0;

  virtual Result<Pool> GetPool() const = 0;

  /// Visits the snapshots and the datasets directly below, in the library's order.
  virtual Result<> Children(const Visitor& visit) = 0;

  /// The names of the clones of this snapshot, or of this filesystem's snapshots.
  virtual Result<std::vector<std::string>> Clones() = 0;

  /// A new mountpoint, or canmount "off", makes the library unmount and remount datasets. A failure
  /// can leave them unmounted, with or without the new value.
  virtual Result<> SetProperty(Prop prop, const std::string& value) = 0;
  virtual Result<> SetUserProperty(const char* name, const std::string& value) = 0;

  /// All of them in one request, which ZFS carries out whole or not at all.
  virtual Result<> SetUserProperties(const UserProperties& properties) = 0;

  /// Drops the dataset's own value of a user property or of "mountpoint".
  virtual Result<> InheritProperty(const char* name) = 0;

  /// A failure leaves no clone. It has its properties from the start.
  virtual Result<Handle> Clone(const std::string& target, const NativeProperties& native,
                               const UserProperties& user) = 0;
  virtual Result<> Promote() = 0;
  virtual Result<> Destroy() = 0;
  virtual Result<> Mount() = 0;
};

class Interface {
 public:
  virtual ~Interface() = default;

  /// A dataset that does not exist is an error of the kind NotFound.
  virtual Result<Handle> DatasetOpen(const std::string& name) = 0;

  /// Visits the root dataset of every imported pool, in the library's order. A faulted or suspended
  /// pool is left out; a healthy one whose root cannot be opened is an error.
  virtual Result<> DatasetOpenAll(const Visitor& visit) = 0;

  /// These two leave nothing behind when they fail. What they make has its properties from the
  /// start.
  virtual Result<Handle> DatasetCreate(const std::string& name, DatasetType type,
                                       const NativeProperties& native,
                                       const UserProperties& user) = 0;
  virtual Result<Handle> DatasetSnapshot(const std::string& name,
                                         const UserProperties& properties) = 0;

  /// Makes the snapshots in one request, which ZFS carries out whole or not at all, and which it
  /// refuses if they lie on several pools. Each has the properties from the start. The handles come
  /// in the order of the names.
  virtual Result<std::vector<Handle>> DatasetSnapshots(const std::vector<std::string>& names,
                                                       const UserProperties& properties) = 0;

  /// Asks the mount table, not ZFS.
  virtual bool IsMounted(const std::string& name) = 0;

  virtual Result<Pool> PoolOpen(const std::string& name) = 0;

  /// `count` random lower-case letters and digits.
  virtual std::string GenerateID(std::size_t count) = 0;
};

}  // namespace vesk::zfs::libzfs
