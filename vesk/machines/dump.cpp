#include <algorithm>
#include <nlohmann/json.hpp>

#include "vesk/machines/model.h"
#include "vesk/zfs/dataset_json.h"

namespace vesk::machines {
namespace {

using JSON = nlohmann::ordered_json;

JSON toJSON(const State& state);
JSON toJSON(const Machine& machine);
JSON toJSON(const State* state) { return toJSON(*state); }

JSON toJSON(std::span<const zfs::Dataset* const> datasets) {
  JSON array = JSON::array();
  for (const auto* dataset : datasets) array.push_back(zfs::ToJSON(*dataset));
  return array;
}

/// An ordered object searches all its members on each insertion, and copies them whole as it grows.
/// Ours have distinct keys and a known size, so they are filled as the vectors that they are.
class Object {
 public:
  explicit Object(std::size_t size) { members_.reserve(size); }

  void add(std::string_view key, JSON value) { members_.emplace_back(key, std::move(value)); }
  void addUnlessEmpty(std::string_view key, JSON value) {
    if (!value.empty()) add(key, std::move(value));
  }
  JSON finish() { return std::move(members_); }

 private:
  JSON::object_t members_;
};

template <class T>
JSON toJSON(const ByName<T>& map) {
  Object object(map.size());
  for (const auto& [key, value] : map) object.add(key, toJSON(value));
  return object.finish();
}

void addState(Object& object, const State& state) {
  object.add("ID", state.ID);
  object.add("LastUsed", rfc3339Text(state.LastUsed()));
  object.add("Datasets", toJSON(state.Datasets));
  object.addUnlessEmpty("Users", toJSON(state.Users));
}

JSON toJSON(const State& state) {
  Object object(4);
  addState(object, state);
  return object.finish();
}

JSON toJSON(const Machine& machine) {
  Object object(8);
  if (machine.IsVesk) object.add("IsVesk", true);
  addState(object, machine);
  object.addUnlessEmpty("AllUsersStates", toJSON(machine.AllUsersStates));
  object.addUnlessEmpty("History", toJSON(machine.History));
  object.addUnlessEmpty("PersistentDatasets", toJSON(machine.PersistentDatasets));
  return object.finish();
}

/// By name, with "@" read as "#" so that a dataset's snapshots come before its children.
DatasetList sortedDatasets(const DatasetList& datasets) {
  std::vector<std::pair<std::string, const zfs::Dataset*>> entries;
  for (const auto* dataset : datasets) {
    std::ranges::replace(entries.emplace_back(dataset->Name, dataset).first, '@', '#');
  }
  std::ranges::sort(entries);
  DatasetList sorted;
  for (const auto& [key, dataset] : entries) sorted.push_back(dataset);
  return sorted;
}

}  // namespace

std::string Model::MarshalJSON() const {
  Object object(7);
  object.addUnlessEmpty("All", toJSON(all));
  if (!cmdline.empty()) object.add("Cmdline", cmdline);
  if (current) object.add("Current", toJSON(*current));
  object.addUnlessEmpty("AllSystemDatasets", toJSON(sortedDatasets(allSystemDatasets)));
  object.addUnlessEmpty("AllUsersDatasets", toJSON(sortedDatasets(allUsersDatasets)));
  object.addUnlessEmpty("AllPersistentDatasets", toJSON(sortedDatasets(allPersistentDatasets)));
  object.addUnlessEmpty("UnmanagedDatasets", toJSON(sortedDatasets(unmanagedDatasets)));
  // A property or the kernel's command line may hold any bytes.
  return object.finish().dump(3, ' ', false, JSON::error_handler_t::replace);
}

}  // namespace vesk::machines
