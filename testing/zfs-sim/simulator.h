#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/zfs-sim/types.h"

namespace zfs_sim {

/// A test's hand on the simulated pools, which every process of the sandbox shares:
///
///     zfs_sim::Simulator sim;
///     sim.create("rpool/ROOT/os_a", {{"mountpoint", "/"}, {"com.morvex.vesk:bootfs", "yes"}});
///     sim.fail({.nth = 2, .kind = Request::kSnapshot});
///
/// Nothing done here counts as a request or meets a fault. What ZFS would refuse throws a Refusal.
/// It works only in the sandbox, because libzfs really makes and removes mountpoint directories.
class Simulator {
 public:
  enum class Start { kEmpty, kAsItIs };

  /// By default it drops all pools, counts and faults.
  explicit Simulator(Start start = Start::kEmpty);

  /// Also makes the pool and the parents that are missing, and mounts nothing.
  void create(const std::string& name, const Properties& properties = {});
  void create_volume(const std::string& name);

  /// A pool's "capacity" (percent used, 10 at first), "altroot" or "health" ("FAULTED", "ONLINE").
  void set_pool(const std::string& pool, const std::string& property, const std::string& value);
  void set_capacity(const std::string& pool, int percent);

  void snapshot(const std::string& name, const Properties& properties = {});
  void clone(const std::string& snapshot, const std::string& name,
             const Properties& properties = {});
  void promote(const std::string& name);
  void destroy(const std::string& name);

  /// Snapshots a dataset and all below it as veskd would, their properties recorded.
  void save_state(const std::string& dataset, const std::string& snapshot);

  /// Saves `count` states of these datasets, "autovesk_000000" and on, `step` seconds apart, the
  /// last one at the clock's time.
  void seed_states(const std::vector<std::string>& datasets, int count, std::int64_t step = 3600);

  void set(const std::string& name, const std::string& property, const std::string& value);
  void inherit(const std::string& name, const std::string& property);

  /// Sets a value as `zfs receive` would have.
  void receive(const std::string& name, const std::string& property, const std::string& value);

  /// Stops the clock that dates what is made from now on, by anyone. 0 is the real time again.
  void set_clock(std::int64_t unix_seconds);
  void set_creation(const std::string& name, std::int64_t unix_seconds);

  /// Enters a filesystem in the mount table, by default at its mountpoint, and touches no file.
  void mount(const std::string& name, const std::string& directory = "");

  /// Mounts it as mount(2) does here: the dataset's own files appear in the directory, and follow
  /// it to wherever it is mounted next. Snapshots and clones do not copy files.
  void mount_with_files(const std::string& name, const std::string& directory = "");
  void unmount(const std::string& name);

  /// A held snapshot is busy, and cannot be destroyed.
  void hold(const std::string& snapshot, bool held = true);

  bool exists(const std::string& name) const;

  /// The names of all datasets and snapshots, in order.
  std::vector<std::string> list() const;

  /// As `zfs get -Hp` shows "mountpoint", "canmount", "mounted", "origin", "creation", "clones" or
  /// a user property.
  Property get(const std::string& name, const std::string& property) const;

  /// All there is to know, one dataset a line: equal dumps mean equal pools.
  std::string dump() const;

  /// How many requests came from libzfs, in any process, since the last reset.
  std::uint64_t requests(std::optional<Request> kind = {}) const;
  void reset_requests();

  /// Each of the next four sets the one fault, in place of the last. A failed request has no
  /// effect. libzfs passes over some failures, so an operation may succeed although its fault
  /// fired.
  void fail(const Trigger& trigger, int error = EIO);
  void delay(const Trigger& trigger, std::chrono::milliseconds time);

  /// Keeps the request waiting until `clear_fault`.
  void pause(const Trigger& trigger);

  /// Calls `action` just before the request, on its thread. For requests of this process only.
  void before(const Trigger& trigger, std::function<void()> action);

  bool fault_fired() const;

  /// Throws after a minute.
  void wait_for_fault() const;
  void clear_fault();
};

}  // namespace zfs_sim
