#pragma once

#include "vesk/base/context.h"
#include "vesk/machines/model.h"
#include "vesk/machines/origins.h"

/// The stages of buildModel. Every list of datasets here has parents before their children.
namespace vesk::machines {

/// Visits the datasets in order. Their records lie in memory in the order of the scan, and a long
/// history outgrows the processor's caches, so those that come next are fetched meanwhile.
template <class Visitor>
void forEachDataset(const DatasetList& datasets, Visitor visit) {
  constexpr std::size_t kAhead = 4;
  for (std::size_t at = 0; at < datasets.size(); ++at) {
    if (at + 2 * kAhead < datasets.size()) {
      __builtin_prefetch(&datasets[at + 2 * kAhead]->Name);
      __builtin_prefetch(&datasets[at + 2 * kAhead]->Mountpoint);
      __builtin_prefetch(datasets[at + kAhead]->Name.data());
    }
    visit(datasets[at]);
  }
}

/// What is left for the later stages once the system states have taken their datasets.
struct Leftovers {
  DatasetList boot;
  DatasetList users;
};

/// Whether a dataset that no system state took is a boot dataset, for one to take.
bool isBootDataset(const zfs::Dataset& dataset);

/// Makes the machines and their history, and the lists of persistent and unmanaged datasets.
/// `origins` are those of all the datasets, as are the ones that the later stages take.
Leftovers populate(const Context& ctx, const DatasetList& datasets, const Origins& origins,
                   Model& model);

/// Makes the user states and links them to the system states.
void linkUsers(const Context& ctx, const DatasetList& users, const Origins& origins, Model& model);

/// Gives each system state its boot datasets.
void attachBootDatasets(const DatasetList& boot, const Origins& origins, Model& model);

}  // namespace vesk::machines
