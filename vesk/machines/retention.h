#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vesk/machines/buckets.h"
#include "vesk/machines/model.h"

namespace vesk::machines {

/// Decides which states one garbage collection removes, pass after pass. It changes nothing itself.
class Retention {
 public:
  using States = std::vector<const State*>;

  /// Each pass sees `model` as it is by then. With `all`, a name given by hand protects nothing.
  Retention(const Context& ctx, const Model& model, const config::HistoryRules& rules, Time now,
            bool all);

  /// The states to remove, in an order in which they can be.
  States selectSystemStates(int pass);
  States selectUserStates(int pass);

  /// Later passes leave this state alone.
  void keep(const State& state) { keep_list_.insert(state.ID); }

 private:
  /// Says whether a state is protected, given how many newer ones its list has.
  using KeepRules = std::function<bool(const State&, std::int64_t position)>;

  /// Adds to `selected` what the buckets have no room for. False if buckets were left over.
  bool walk(States states, const KeepRules& keeps, States& selected);

  /// The same for one bucket, the first of whose `states` is at `position` in the whole list.
  void thin(const Bucket& bucket, std::span<const State* const> states, std::int64_t position,
            const KeepRules& keeps, States& selected);

  bool keepsSystemState(const State& state, std::int64_t position) const;
  bool keepsUserState(const State& state, std::int64_t position,
                      const std::unordered_set<std::string_view>& system_snapshots) const;
  bool hasSnapshots(const State& state) const;
  bool isKeptByName(const State& state) const;
  bool hasClones(const State& state) const;
  bool isInUse(const State& state) const;
  /// A filesystem state whose root has not got `tag` set locally, or that is mounted.
  bool isNotOursToTake(const State& state, zfs::Source zfs::datasetSources::* tag) const;

  const Context& ctx_;
  const Model& model_;
  std::int64_t keep_last_;
  bool all_;
  std::vector<Bucket> buckets_;
  std::unordered_set<std::string> keep_list_;

  /// For each snapshot, its clones that have not been selected.
  std::unordered_map<std::string, std::unordered_set<std::string>> clones_;
};

}  // namespace vesk::machines
