#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "testing/zfs-sim/change.h"
#include "testing/zfs-sim/pools.h"
#include "testing/zfs-sim/types.h"

namespace zfs_sim {

inline constexpr char kFolder[] = "/run/zfs-sim";

struct Fault {
  enum class Action : std::uint8_t { kNone, kFail, kDelay, kPause, kCall };

  Action action{};
  std::int64_t argument = 0;  ///< An error number, or milliseconds.
  std::uint64_t countdown = 0;
  std::optional<Request> kind;
  std::array<char, 256> name{};
  bool and_later = false;
  bool fired = false;
};

/// What the processes share besides the pools. It lies in shared memory, so it holds no pointer.
struct Controls {
  std::int64_t clock = 0;
  std::array<std::uint64_t, kRequestNames.size()> requests{};
  Fault fault;
};

/// The simulated machine, locked against every other thread and process while this lives.
///
/// The pools are kept as a journal of changes. Each process replays what it has not seen into its
/// own copy, so a read costs no system call, and a process that is killed leaves no change half
/// made.
class Store {
 public:
  /// Whether anything has started the simulator in this sandbox. The first Store does.
  static bool exists();

  Store();
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const Pools& pools() const;
  Controls& controls();

  /// Changes when the list of pools does.
  std::uint64_t generation() const;
  std::int64_t now();

  void commit(const Change& change);
  void erase_all();

  /// What a Fault::Action::kCall runs in this process.
  std::function<void()>& action();

 private:
  struct Shared;
  struct Process;

  void catch_up();

  Process& process_;
};

}  // namespace zfs_sim
