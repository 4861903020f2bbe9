/*
 * Turns a cached record into JSON for display, with keys in the order they are added.
 */
#include "vesk/zfs/dataset_json.h"

#include <nlohmann/json.hpp>

namespace vesk::zfs {

nlohmann::ordered_json ToJSON(const Dataset& dataset) {
  // The name is written even if empty. Sources and Save are never written.
  nlohmann::ordered_json object = {{"Name", dataset.Name}};
  const auto add = [&]<class T>(const char* key, const T& value) {
    // For example, a LastUsed of 0 gives no key.
    if (value != T{}) object[key] = value;
  };
  add("IsSnapshot", dataset.IsSnapshot);
  add("Mountpoint", dataset.Mountpoint);
  add("CanMount", dataset.CanMount);
  add("Mounted", dataset.Mounted);
  add("BootFS", dataset.BootFS);
  add("LastUsed", dataset.LastUsed);
  add("LastBootedKernel", dataset.LastBootedKernel);
  add("BootfsDatasets", dataset.BootfsDatasets);
  add("Origin", dataset.Origin);
  return object;
}

}  // namespace vesk::zfs
