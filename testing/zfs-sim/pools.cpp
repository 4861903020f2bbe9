#include "testing/zfs-sim/pools.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace zfs_sim {
namespace {

using enum Dataset::Type;

Dataset::Children& siblings_of(const Dataset& dataset) {
  return dataset.is_snapshot() ? dataset.parent->snapshots : dataset.parent->children;
}

void set_origin(Dataset& clone, Dataset* origin) {
  if (clone.origin) clone.origin->clones.erase(&clone);
  clone.origin = origin;
  if (origin) origin->clones.insert(&clone);
}

std::string name_under(const Dataset& dataset, const Dataset& snapshot) {
  return dataset.name + snapshot.name.substr(snapshot.name.find('@'));
}

}  // namespace

void Pools::apply(const Change& change) {
  using Kind = Change::Kind;
  switch (change.kind) {
    case Kind::kCreate:
      return void(add(change, kFilesystem));
    case Kind::kCreateVolume:
      return void(add(change, kVolume));
    case Kind::kSnapshot:
      return void(add(change, kSnapshot));
    case Kind::kClone:
      return clone(change);
    case Kind::kPromote:
      return promote(edit(change.name));
    case Kind::kDestroy:
      return destroy(edit(change.name));
    case Kind::kSet:
    case Kind::kReceive:
      return set(edit(change.name), change.properties, change.kind == Kind::kReceive);
    case Kind::kInherit:
      return void(edit(change.name).own.erase(change.text));
    case Kind::kSetPool:
      return set_pool(change);
    case Kind::kSetCreation:
      return void(edit(change.name).creation = change.number);
    case Kind::kMount:
      return mount(change);
    case Kind::kUnmount:
      return void(std::erase_if(mounts_, [&](auto& m) { return m.dataset == change.name; }));
    case Kind::kHold:
      return void(edit(change.name).held = change.number != 0);
  }
}

const Pool& Pools::pool(const std::string& name) const {
  const auto found = pools_.find(name);
  if (found == pools_.end()) throw Refusal(ENOENT, name);
  return found->second;
}

const Dataset& Pools::dataset(const std::string& name) const {
  const auto found = datasets_.find(name);
  if (found == datasets_.end()) throw Refusal(ENOENT, name);
  return found->second;
}

const Mount* Pools::mount_of(const std::string& name) const {
  const auto found = std::ranges::find(mounts_, name, &Mount::dataset);
  return found == mounts_.end() ? nullptr : &*found;
}

Property Pools::get(const std::string& name, const std::string& property) const {
  const auto& found = dataset(name);
  if (property == "mounted") {
    return {found.type != kFilesystem ? "-" : mount_of(name) ? "yes" : "no"};
  }
  auto shown = found.get(property);
  const auto& altroot = pool(pool_of(name)).altroot;
  if (property == "mountpoint" && shown.value.starts_with('/') && altroot.size() > 1) {
    shown.value = shown.value == "/" ? altroot : altroot + shown.value;
  }
  return shown;
}

void Pools::check_new(const Change& change, Dataset::Type type) const {
  const auto& name = change.name;
  check_name(name, type);
  check_properties(change.properties, type);
  const auto* parent = name == pool_of(name) ? nullptr : &dataset(parent_of(name));
  if (datasets_.contains(name)) throw Refusal(EEXIST, name);
  if (parent && parent->type != kFilesystem && !(parent->type == kVolume && type == kSnapshot)) {
    throw Refusal(EINVAL, name);
  }
}

Dataset& Pools::add(const Change& change, Dataset::Type type) {
  const auto& name = change.name;
  check_new(change, type);
  auto* parent = name == pool_of(name) ? nullptr : &edit(parent_of(name));

  auto& added = datasets_[name];
  added = {.name = name, .type = type, .txg = ++txg_, .creation = change.number, .parent = parent};
  set(added, change.properties, false);
  if (parent) {
    siblings_of(added)[added.hash()] = &added;
  } else {
    pools_[name] = {};
  }
  return added;
}

void Pools::clone(const Change& change) {
  auto& origin = edit(change.text);
  if (!origin.is_snapshot()) throw Refusal(EINVAL, origin.name);
  if (pool_of(change.name) != pool_of(origin.name)) throw Refusal(EXDEV, change.name);
  set_origin(add(change, origin.parent->type), &origin);
}

void Pools::promote(Dataset& clone) {
  if (!clone.origin) throw Refusal(EINVAL, clone.name);
  auto& base = *clone.origin;
  auto& former = *base.parent;

  std::vector<Dataset*> moving;
  for (const auto& [hash, snapshot] : former.snapshots) {
    if (snapshot->txg > base.txg) continue;
    const auto name = name_under(clone, *snapshot);
    check_name(name, kSnapshot);
    if (datasets_.contains(name)) throw Refusal(EEXIST, name);
    moving.push_back(snapshot);
  }

  for (auto* snapshot : moving) move_snapshot(*snapshot, clone);
  set_origin(clone, former.origin);
  set_origin(former, &base);
}

void Pools::move_snapshot(Dataset& snapshot, Dataset& to) {
  siblings_of(snapshot).erase(snapshot.hash());
  auto entry = datasets_.extract(snapshot.name);
  entry.key() = snapshot.name = name_under(to, snapshot);
  datasets_.insert(std::move(entry));
  snapshot.parent = &to;
  siblings_of(snapshot)[snapshot.hash()] = &snapshot;
}

void Pools::destroy(Dataset& doomed) {
  const auto name = doomed.name;
  if (doomed.held || mount_of(name) || !doomed.snapshots.empty()) throw Refusal(EBUSY, name);
  if (!doomed.children.empty() || !doomed.clones.empty()) throw Refusal(EEXIST, name);
  if (!doomed.parent) throw Refusal(EBUSY, name);
  set_origin(doomed, nullptr);
  siblings_of(doomed).erase(doomed.hash());
  datasets_.erase(name);
}

void Pools::set(Dataset& target, const Properties& properties, bool received) {
  check_properties(properties, target.type);
  for (const auto& [property, value] : properties) target.own[property] = {value, received};
}

void Pools::set_pool(const Change& change) {
  auto edited = pool(change.name);
  for (const auto& [property, value] : change.properties) {
    if (property == "capacity") {
      edited.capacity = std::stoull(value);
    } else if (property == "altroot") {
      edited.altroot = value;
    } else if (property == "health") {
      edited.faulted = value == "FAULTED";
    } else {
      throw Refusal(EINVAL, property);
    }
  }
  pools_[change.name] = edited;
}

void Pools::mount(const Change& change) {
  if (dataset(change.name).type != kFilesystem) throw Refusal(EINVAL, change.name);
  if (mount_of(change.name)) throw Refusal(EBUSY, change.name);
  mounts_.push_back({change.name, change.text, change.number != 0});
}

}  // namespace zfs_sim
