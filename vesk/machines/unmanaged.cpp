#include "vesk/machines/unmanaged.h"

#include <algorithm>
#include <optional>

#include "vesk/base/text.h"
#include "vesk/log/log.h"

namespace vesk::machines {
namespace {

/// A tag for a state on a pool that is not imported: that state is out of sight, not gone.
std::optional<std::string_view> tagOutOfSight(const zfs::Dataset& dataset, const zfs::Zfs& z) {
  for (const auto tag : Split(dataset.BootfsDatasets, ',')) {
    if (tag.contains('/') && !z.Find(std::string(Before(tag, '/')))) return tag;
  }
  return std::nullopt;
}

ByName<const zfs::Dataset*> findCandidates(const Context& ctx, const zfs::Zfs& z,
                                           const Model& model, std::set<std::string>& givenUp) {
  ByName<const zfs::Dataset*> candidates;
  for (const auto* dataset : model.unmanagedDatasets) {
    if (dataset->IsSnapshot || givenUp.contains(dataset->Name)) continue;
    const auto isUsers = dataset->IsUserDataset();
    if (!isUsers) {
      log::Warningf(ctx, "Couldn't determine if %s was a user dataset %v", dataset->Name,
                    isUsers.error());
    }
    if (!isUsers.value_or(false)) continue;
    if (const auto tag = tagOutOfSight(*dataset, z)) {
      log::Infof(ctx, "Keeping %s as %s is on a pool that isn't imported", dataset->Name, *tag);
      givenUp.insert(dataset->Name);
    } else {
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

Result<> collectUnmanagedUserDatasets(const Context& ctx, zfs::Zfs& z, const Model& model,
                                      const std::set<std::string>& spared,
                                      const std::function<Result<>()>& rescan) {
  auto direct = z.NewNoTransaction(ctx);
  log::Debugf(ctx, "Unmanaged past user datasets GC");
  std::set<std::string> givenUp;
  for (int pass = 0;;) {
    log::Debugf(ctx, Untranslated("GC Unmanaged user Pass #%d"), pass);
    const auto candidates = findCandidates(ctx, z, model, givenUp);
    if (candidates.empty()) return {};

    const auto& [name, candidate] = *candidates.begin();
    log::Debugf(ctx, Untranslated("Analyzing candidate %s"), name);
    const auto dependencies = direct.Dependencies(*candidate);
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
    destroyWithDependencies(direct, name, dependencies, givenUp);
    VESK_TRY(rescan());
    ++pass;
  }
}

}  // namespace vesk::machines
