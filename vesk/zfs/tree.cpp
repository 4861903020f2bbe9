/*
 * Keeps three structures in step: the child lists in the records, the index by name and the set of
 * origin and clone pairs. Records come in through enter and go out through remove; setOrigin
 * changes an origin together with its pair, and moveSnapshot renames a record by taking it out and
 * adding it again. inverseOrigin combines these to repeat a promotion in the cache.
 */
#include "vesk/zfs/tree.h"

#include "vesk/i18n/messages.h"
#include "vesk/zfs/names.h"

namespace vesk::zfs {
namespace {

void appendChild(Dataset& parent, const Record& child) {
  child->siblings = child->IsSnapshot ? &parent.snapshots : &parent.filesystems;
  // The stored position lets removeChild erase without a search, so it must stay valid while other
  // children come and go.
  child->place = child->siblings->insert(child->siblings->end(), child);
}

void removeChild(Dataset& child) {
  if (auto* siblings = std::exchange(child.siblings, nullptr)) siblings->erase(child.place);
}

std::string snapshotName(const Dataset& dataset, std::string_view snapshot) {
  return (dataset.Name + '@').append(snapshot);
}

}  // namespace

Tree::Tree() : root_(std::make_shared<Dataset>()) { root_->Name = "/"; }

Record Tree::find(std::string_view name) const {
  const auto found = allDatasets_.find(name);
  return found == allDatasets_.end() ? nullptr : found->second;
}

Result<Record> Tree::findDatasetByName(std::string_view name) const {
  if (auto record = find(name)) return record;
  if (name == ".") return root_;
  return Fail("couldn't find dataset %q in cache", name);
}

Record Tree::findSnapshot(const Dataset& dataset, std::string_view snapshot) const {
  return find(snapshotName(dataset, snapshot));
}

std::vector<Record> Tree::clonesOf(const std::string& snapshot) const {
  std::vector<Record> clones;
  // Pairs sort by origin, then by clone, so the clones of one snapshot stand together and the loop
  // can stop at the first other origin.
  for (auto entry = clones_.lower_bound({snapshot, ""});
       entry != clones_.end() && entry->first == snapshot; ++entry) {
    clones.push_back(find(entry->second));
  }
  return clones;
}

Result<> Tree::checkSnapshotHierarchyIntegrity(const Dataset& dataset, std::string_view snapshot,
                                               bool parent_has_it) const {
  // By default the first call accepts a snapshot on `dataset` itself, whatever its parent has;
  // below it, each level passes on whether it has one.
  const auto own = findSnapshot(dataset, snapshot);
  if (own && !parent_has_it) {
    return Fail(
        "parent of %q doesn't have a snapshot named %q. Every of its children shouldn't have a "
        "snapshot. However %q exists",
        dataset.Name, snapshot, own->Name);
  }
  for (const auto& child : dataset.filesystems) {
    VESK_TRY(checkSnapshotHierarchyIntegrity(*child, snapshot, own != nullptr));
  }
  return {};
}

void Tree::add(const Record& record, Dataset& parent) {
  enter(record);
  appendChild(parent, record);
}

Result<> Tree::add(const Record& record) {
  const auto parent = findDatasetByName(parentName(record->Name));
  if (!parent) {
    enter(record);
    return Wrap(parent.error(), "cannot find parent for %q: %v", record->Name);
  }
  add(record, **parent);
  return {};
}

void Tree::remove(Record record) {
  while (!record->filesystems.empty()) remove(record->filesystems.back());
  while (!record->snapshots.empty()) remove(record->snapshots.back());
  removeChild(*record);
  if (!record->Origin.empty()) clones_.erase({record->Origin, record->Name});
  // The parameter is a copy of the pointer, so the name that the key points into stays alive until
  // the entry is gone.
  allDatasets_.erase(record->Name);
}

void Tree::inverseOrigin(Dataset& former, Dataset& promoted, const Dataset& base) {
  // With creation orders 3, 5 and 8 and a base of 5, the first two move. The iterator advances
  // first, because the move erases the element from this list.
  for (auto next = former.snapshots.begin(); next != former.snapshots.end();) {
    const auto snapshot = *next++;
    if (snapshot->creation_order <= base.creation_order) moveSnapshot(snapshot, promoted);
  }
  // The promoted dataset must take the former's origin before that is overwritten. The base has
  // moved by now, so its name is already the one under `promoted`.
  setOrigin(promoted, former.Origin);
  setOrigin(former, base.Name);
}

void Tree::enter(const Record& record) {
  // A taken name leaves the index unchanged; removing the old record frees the name, so the second
  // call succeeds.
  if (allDatasets_.try_emplace(record->Name, record).second) {
    if (!record->Origin.empty()) clones_.emplace(record->Origin, record->Name);
  } else {
    // ZFS accepted the name, so the cached dataset of that name was destroyed behind our back.
    remove(find(record->Name));
    enter(record);
  }
}

void Tree::setOrigin(Dataset& clone, std::string origin) {
  clones_.erase({clone.Origin, clone.Name});
  clone.Origin = std::move(origin);
  if (!clone.Origin.empty()) clones_.emplace(clone.Origin, clone.Name);
}

void Tree::moveSnapshot(const Record& snapshot, Dataset& to) {
  // The clones are collected while the old name still finds them. The name may change only after
  // the removal, because the index key points into it.
  const auto clones = clonesOf(snapshot->Name);
  remove(snapshot);
  snapshot->Name = snapshotName(to, splitSnapshotName(snapshot->Name).snapshot);
  add(snapshot, to);
  for (const auto& clone : clones) setOrigin(*clone, snapshot->Name);
}

}  // namespace vesk::zfs
