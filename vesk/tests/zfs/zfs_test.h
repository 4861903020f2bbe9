#pragma once

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/zfs-sim/simulator.h"
#include "vesk/zfs/zfs.h"

namespace vesk::zfs {

using Names = std::vector<std::string>;
using testing::HasSubstr;
using testing::Not;
using zfs_sim::Request;

/// The message of a failure, or "ok".
template <class T>
std::string outcome(const Result<T>& result) {
  return result ? "ok" : result.error().Message();
}

Names namesOf(const std::vector<DatasetRef>& datasets);

/// A record's properties as `value(source)`, without those that are unset.
std::string describe(const DatasetProp& dataset);

/// The real libzfs over empty simulated pools, and a request whose log is kept.
class ZfsTest : public testing::Test {
 protected:
  ZfsTest();

  /// Starts over with a new cache.
  Zfs& scan();

  std::string cached(const std::string& name) const;

  /// Records, their order aside, and what depends on each.
  void expectCacheEqualsFreshScan();

  zfs_sim::Simulator sim_;
  std::string log_;
  Context ctx_;
  std::optional<Zfs> zfs_;
};

}  // namespace vesk::zfs
