#pragma once

#include "vesk/base/context.h"
#include "vesk/machines/model.h"

/// The stages of buildModel. Every list of datasets here has parents before their children.
namespace vesk::machines {

/// What is left for the later stages once the system states have taken their datasets.
struct Leftovers {
  DatasetList boot;
  DatasetList users;
};

/// Makes the machines and their history, and the lists of persistent and unmanaged datasets.
Leftovers populate(const Context& ctx, const DatasetList& datasets, Model& model);

/// Makes the user states and links them to the system states.
void linkUsers(const Context& ctx, const DatasetList& users, Model& model);

/// Gives each system state its boot datasets.
void attachBootDatasets(const DatasetList& boot, Model& model);

}  // namespace vesk::machines
