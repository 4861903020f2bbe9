#include "testing/zfs-sim/simulator.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <stdexcept>
#include <thread>

#include "testing/zfs-sim/mounts.h"
#include "testing/zfs-sim/store.h"

namespace zfs_sim {
namespace {

using enum Change::Kind;

void commit(const Change& change) { Store().commit(change); }

void commit_dated(Store& store, Change change) {
  change.number = store.now();
  store.commit(change);
}

void commit_dated(Change change) {
  Store store;
  commit_dated(store, std::move(change));
}

void create_parents(Store& store, const std::string& name) {
  const auto parent = parent_of(name);
  if (parent.empty() || store.pools().datasets().contains(parent)) return;
  create_parents(store, parent);
  commit_dated(store, {.kind = kCreate, .name = parent});
}

/// The "value:source" properties that veskd puts on a snapshot of the dataset.
Properties recorded_properties(const Dataset& dataset) {
  const std::string prefix = "com.morvex.vesk:";
  const auto recorded = [](const Property& property, const char* otherwise) {
    return property.value + ":" + (property.source == "local" ? "local" : otherwise);
  };
  Properties properties = {
      {prefix + "mountpoint", recorded(dataset.get("mountpoint"), "inherited")},
      {prefix + "canmount", recorded(dataset.get("canmount"), "")},
  };
  for (const auto& name : {prefix + "bootfs", prefix + "last-booted-kernel"}) {
    const auto property = dataset.get(name);
    if (property.source != "-") properties[name] = recorded(property, "inherited");
  }
  return properties;
}

void save(Store& store, const Dataset& dataset, const std::string& snapshot, std::int64_t time) {
  store.commit({.kind = kSnapshot,
                .name = dataset.name + "@" + snapshot,
                .number = time,
                .properties = recorded_properties(dataset)});
  for (const auto& [hash, child] : dataset.children) {
    if (child->type == Dataset::Type::kFilesystem) save(store, *child, snapshot, time);
  }
}

std::string describe(const Pools& pools, const Dataset& dataset) {
  auto line = dataset.name + " creation=" + std::to_string(dataset.creation);
  if (dataset.origin) line += " origin=" + dataset.origin->name;
  if (const auto* mount = pools.mount_of(dataset.name)) line += " mounted=" + mount->directory;
  for (const auto& [property, value] : dataset.own) {
    line += " " + property + "=" + value.text + (value.received ? " (received)" : "");
  }
  return line;
}

void set_fault(const Trigger& trigger, Fault::Action action, std::int64_t argument = 0) {
  Fault fault{.action = action,
              .argument = argument,
              .countdown = trigger.nth,
              .kind = trigger.kind,
              .and_later = trigger.and_later};
  trigger.name.copy(fault.name.data(), fault.name.size() - 1);
  Store().controls().fault = fault;
}

}  // namespace

Simulator::Simulator(Start start) {
  Store store;
  if (start == Start::kAsItIs) return;
  drop_files(store);
  store.erase_all();
}

void Simulator::create(const std::string& name, const Properties& properties) {
  Store store;
  create_parents(store, name);
  commit_dated(store, {.kind = kCreate, .name = name, .properties = properties});
}

void Simulator::create_volume(const std::string& name) {
  Store store;
  create_parents(store, name);
  commit_dated(store, {.kind = kCreateVolume, .name = name});
}

void Simulator::set_pool(const std::string& pool, const std::string& property,
                         const std::string& value) {
  commit({.kind = kSetPool, .name = pool, .properties = {{property, value}}});
}

void Simulator::set_capacity(const std::string& pool, int percent) {
  set_pool(pool, "capacity", std::to_string(percent));
}

void Simulator::snapshot(const std::string& name, const Properties& properties) {
  commit_dated({.kind = kSnapshot, .name = name, .properties = properties});
}

void Simulator::clone(const std::string& snapshot, const std::string& name,
                      const Properties& properties) {
  commit_dated({.kind = kClone, .name = name, .text = snapshot, .properties = properties});
}

void Simulator::promote(const std::string& name) { commit({.kind = kPromote, .name = name}); }
void Simulator::destroy(const std::string& name) { commit({.kind = kDestroy, .name = name}); }

void Simulator::save_state(const std::string& dataset, const std::string& snapshot) {
  Store store;
  save(store, store.pools().dataset(dataset), snapshot, store.now());
}

void Simulator::seed_states(const std::vector<std::string>& datasets, int count,
                            std::int64_t step) {
  Store store;
  const auto first = store.now() - (count - 1) * step;
  for (int i = 0; i < count; ++i) {
    const auto snapshot = "autovesk_" + std::to_string(1'000'000 + i).substr(1);
    for (const auto& name : datasets) {
      save(store, store.pools().dataset(name), snapshot, first + i * step);
    }
  }
}

void Simulator::set(const std::string& name, const std::string& property,
                    const std::string& value) {
  commit({.kind = kSet, .name = name, .properties = {{property, value}}});
}

void Simulator::inherit(const std::string& name, const std::string& property) {
  commit({.kind = kInherit, .name = name, .text = property});
}

void Simulator::receive(const std::string& name, const std::string& property,
                        const std::string& value) {
  commit({.kind = kReceive, .name = name, .properties = {{property, value}}});
}

void Simulator::set_clock(std::int64_t unix_seconds) { Store().controls().clock = unix_seconds; }

void Simulator::set_creation(const std::string& name, std::int64_t unix_seconds) {
  commit({.kind = kSetCreation, .name = name, .number = unix_seconds});
}

void Simulator::mount(const std::string& name, const std::string& directory) {
  const auto target = directory.empty() ? get(name, "mountpoint").value : directory;
  commit({.kind = kMount, .name = name, .text = target});
}

void Simulator::mount_with_files(const std::string& name, const std::string& directory) {
  const auto target = directory.empty() ? get(name, "mountpoint").value : directory;
  std::filesystem::create_directories(target);
  Store store;
  zfs_sim::mount_with_files(store, name, target);
}

void Simulator::unmount(const std::string& name) {
  Store store;
  zfs_sim::unmount(store, name, true);
}

void Simulator::hold(const std::string& snapshot, bool held) {
  commit({.kind = kHold, .name = snapshot, .number = held});
}

bool Simulator::exists(const std::string& name) const {
  return Store().pools().datasets().contains(name);
}

std::vector<std::string> Simulator::list() const {
  const Store store;
  std::vector<std::string> names;
  for (const auto& [name, dataset] : store.pools().datasets()) names.push_back(name);
  std::ranges::sort(names);
  return names;
}

Property Simulator::get(const std::string& name, const std::string& property) const {
  return Store().pools().get(name, property);
}

std::string Simulator::dump() const {
  const Store store;
  std::vector<std::string> lines;
  for (const auto& [name, dataset] : store.pools().datasets()) {
    lines.push_back(describe(store.pools(), dataset));
  }
  std::ranges::sort(lines);
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::uint64_t Simulator::requests(std::optional<Request> kind) const {
  const auto counts = Store().controls().requests;
  if (kind) return counts.at(static_cast<std::size_t>(*kind));
  return std::reduce(counts.begin(), counts.end());
}

void Simulator::reset_requests() { Store().controls().requests = {}; }

void Simulator::fail(const Trigger& trigger, int error) {
  set_fault(trigger, Fault::Action::kFail, error);
}

void Simulator::delay(const Trigger& trigger, std::chrono::milliseconds time) {
  set_fault(trigger, Fault::Action::kDelay, time.count());
}

void Simulator::pause(const Trigger& trigger) { set_fault(trigger, Fault::Action::kPause); }

void Simulator::before(const Trigger& trigger, std::function<void()> action) {
  Store().action() = std::move(action);
  set_fault(trigger, Fault::Action::kCall);
}

bool Simulator::fault_fired() const { return Store().controls().fault.fired; }

void Simulator::wait_for_fault() const {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 1min;
  while (!fault_fired()) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("no request has met the fault");
    }
    std::this_thread::sleep_for(1ms);
  }
}

void Simulator::clear_fault() { Store().controls().fault = {}; }

}  // namespace zfs_sim
