#include "vesk/machines/unmanaged.h"

#include <algorithm>

#include "vesk/log/log.h"

namespace vesk::machines {
namespace {

ByName<const zfs::Dataset*> findCandidates(const Context& ctx, const Model& model,
                                           const std::set<std::string>& givenUp) {
  ByName<const zfs::Dataset*> candidates;
  for (const auto* dataset : model.unmanagedDatasets) {
    if (dataset->IsSnapshot || givenUp.contains(dataset->Name)) continue;
    const auto isUsers = dataset->IsUserDataset();
    if (!isUsers) {
      log::Warningf(ctx, "Couldn't determine if %s was a user dataset %v", dataset->Name,
                    isUsers.error());
    } else if (*isUsers) {
      log::Debugf(ctx, Untranslated("Adding %s to unmanaged user candidate list"), dataset->Name);
      candidates.emplace(dataset->Name, dataset);
    }
  }
  return candidates;
}

void destroyWithDependencies(zfs::NoTransaction& z, const std::string& candidate,
                             const std::vector<zfs::DatasetRef>& dependencies,
                             std::set<std::string>& givenUp) {
  const auto destroy = [&](const std::string& name) {
    if (const auto destroyed = z.Destroy(name); !destroyed) {
      log::Warningf(z.Context(), "Couldn't destroy user dataset %s (due to %s): %v", name,
                    candidate, destroyed.error());
      givenUp.insert(name);
    }
  };
  log::Debugf(z.Context(), Untranslated("Trying to destroy %s"), candidate);
  for (const auto& dependency : dependencies) destroy(dependency->Name);
  destroy(candidate);
}

}  // namespace

Result<> collectUnmanagedUserDatasets(zfs::NoTransaction z, const Model& model,
                                      const std::set<std::string>& spared,
                                      const std::function<Result<>()>& rescan) {
  const Context& ctx = z.Context();
  log::Debugf(ctx, "Unmanaged past user datasets GC");
  std::set<std::string> givenUp;
  for (int pass = 0;;) {
    log::Debugf(ctx, Untranslated("GC Unmanaged user Pass #%d"), pass);
    const auto candidates = findCandidates(ctx, model, givenUp);
    if (candidates.empty()) return {};

    const auto& [name, candidate] = *candidates.begin();
    log::Debugf(ctx, Untranslated("Analyzing candidate %s"), name);
    const auto dependencies = z.Dependencies(*candidate);
    const auto obstacle = std::ranges::find_if(dependencies, [&](const zfs::DatasetRef& other) {
      return other->IsSnapshot ? spared.contains(other->Name) : !candidates.contains(other->Name);
    });
    if (obstacle != dependencies.end()) {
      log::Infof(
          ctx, Untranslated("Won’t remove %s: %s is a dependency not listed for auto destruction"),
          name, (*obstacle)->Name);
      givenUp.insert(name);
      continue;
    }
    destroyWithDependencies(z, name, dependencies, givenUp);
    VESK_TRY(rescan());
    ++pass;
  }
}

}  // namespace vesk::machines
