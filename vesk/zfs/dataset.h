#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "vesk/base/result.h"

namespace vesk::zfs {

/// Where a value comes from. A default counts as inherited; kNone is unset or unknown.
enum class Source : std::uint8_t { kNone, kLocal, kInherited };

/// "", "local" or "inherited".
std::string_view sourceName(Source source);

struct datasetSources {
  Source Mountpoint{};
  Source CanMount{};  ///< Never inherited.
  Source BootFS{};
  Source LastUsed{};
  Source LastBootedKernel{};
  Source BootfsDatasets{};

  bool operator==(const datasetSources&) const = default;
};

/// For a snapshot, values and sources are those that its dataset had when it was taken.
struct DatasetProp {
  std::string Mountpoint;  ///< Without the pool's alternate root.
  std::string CanMount;    ///< "on", "off" or "noauto".
  bool Mounted = false;
  bool BootFS = false;        ///< The dataset belongs to a machine that we manage.
  std::int64_t LastUsed = 0;  ///< Unix seconds, 0 when unknown; a snapshot's creation.
  std::string LastBootedKernel;
  std::string BootfsDatasets;  ///< The system states that use this user dataset, joined by ",".
  std::string Origin;          ///< The snapshot that this is a clone of.
  std::string Save;            ///< Of a snapshot, its own kSaveProp: empty unless we made it.
  datasetSources sources;

  bool operator==(const DatasetProp&) const = default;
};

struct Dataset;

/// A share in a cached record. Its holder sees every change that the layer makes, a promotion's
/// renaming included. The record stays valid, and stops changing, once it is destroyed or
/// rescanned.
using DatasetRef = std::shared_ptr<const Dataset>;

/// One filesystem or snapshot.
struct Dataset : DatasetProp {
  using List = std::list<std::shared_ptr<Dataset>>;

  std::string Name;
  bool IsSnapshot = false;

  /// Whether this is a filesystem with a snapshot anywhere below it.
  bool HasSnapshotInHierarchy() const;

  /// Whether this lies under USERDATA and has been tagged, if only with nothing. A snapshot there
  /// is an error.
  Result<bool> IsUserDataset() const;

  // The rest is for this layer only. Children are kept apart by kind, and each knows its place in
  // its parent's list, so that no walk or removal costs more for a long history.
  List filesystems;
  List snapshots;
  List* siblings = nullptr;
  List::iterator place;
  std::uint64_t creation_order = 0;
};

}  // namespace vesk::zfs
