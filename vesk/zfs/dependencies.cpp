/*
 * Works out what would have to go before a dataset can be destroyed, using the cache alone. A
 * filesystem's direct dependants are its snapshots and children; a snapshot's are its clones and
 * the snapshots of the same name further down. Walk follows these links depth first and lists a
 * dataset after its own dependants, so the result can be destroyed from front to back.
 */
#include <algorithm>
#include <unordered_set>

#include "vesk/log/log.h"
#include "vesk/zfs/zfs.h"

namespace vesk::zfs {
namespace {

/// A depth-first walk that lists each dataset once, after those that depend on it.
class Walk {
 public:
  Walk(const Context& ctx, const Tree& tree) : ctx_(ctx), tree_(tree) {}

  // Moves the result out, so a Walk serves for one call.
  std::vector<DatasetRef> from(const Dataset& dataset) && {
    // A dataset can depend on itself: promote a clone that lies below its own origin.
    seen_.insert(dataset.Name);
    visit(dataset);
    return std::move(found_);
  }

 private:
  void visit(const Dataset& dataset) {
    log::Debugf(ctx_, Untranslated("calculating dependencies for dataset %s"), dataset.Name);
    auto direct =
        dataset.IsSnapshot ? dependantsOfSnapshot(dataset) : dependantsOfFilesystem(dataset);
    // Sorting by name makes the result independent of the order in the cache.
    std::ranges::sort(direct, {}, &Dataset::Name);
    for (const auto& dependant : direct) {
      // Marked before the visit, not after, so that a cycle ends here and a dataset reached by two
      // paths is listed once.
      if (!seen_.insert(dependant->Name).second) continue;
      visit(*dependant);
      found_.push_back(dependant);
    }
  }

  std::vector<Record> dependantsOfSnapshot(const Dataset& snapshot) const {
    auto direct = tree_.clonesOf(snapshot.Name);
    for (const auto& clone : direct) {
      log::Debugf(ctx_, Untranslated("found dependency: origin %s"), clone->Name);
    }
    const auto [dataset, name] = splitSnapshotName(snapshot.Name);
    if (const auto parent = tree_.find(dataset)) addNamesakes(*parent, name, direct);
    return direct;
  }

  void addNamesakes(const Dataset& parent, std::string_view name,
                    std::vector<Record>& direct) const {
    // Goes through every level, even below a child that lacks the snapshot. For p/a@s this finds
    // p/a/heir@s and p/a/heir/below@s.
    for (const auto& child : parent.filesystems) {
      if (auto namesake = tree_.findSnapshot(*child, name)) {
        log::Debugf(ctx_, Untranslated("found dependency: snapshot child %s"), namesake->Name);
        direct.push_back(std::move(namesake));
      }
      addNamesakes(*child, name, direct);
    }
  }

  std::vector<Record> dependantsOfFilesystem(const Dataset& filesystem) const {
    std::vector<Record> direct;
    // The caller's record may be older than the last scan.
    const auto current = tree_.find(filesystem.Name);
    if (!current) return direct;
    for (const auto& snapshot : current->snapshots) {
      log::Debugf(ctx_, Untranslated("found dependency: snapshot %s"), snapshot->Name);
      direct.push_back(snapshot);
    }
    for (const auto& child : current->filesystems) {
      log::Debugf(ctx_, Untranslated("found dependency: dkirect child %s"), child->Name);
      direct.push_back(child);
    }
    return direct;
  }

  const Context& ctx_;
  const Tree& tree_;
  // Views into the records' names, so the records must outlive the walk.
  std::unordered_set<std::string_view> seen_;
  std::vector<DatasetRef> found_;
};

}  // namespace

std::vector<DatasetRef> NoTransaction::Dependencies(const Dataset& dataset) const {
  return Walk(ctx_, zfs_.tree_).from(dataset);
}

}  // namespace vesk::zfs
