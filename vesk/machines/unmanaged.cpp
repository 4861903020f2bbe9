/*
 * Removes user homes that no machine holds, at most one candidate per pass. Each pass lists the
 * candidates from the model, takes the first by name, checks what depends on it, and destroys
 * those dependencies and then the home itself. The caller's rescan must update the same model
 * object that was passed in, because the next pass reads it again. Homes that are kept and names
 * that cannot be destroyed go into given_up, which carries over between passes and lets the loop
 * run out of candidates.
 */
#include "vesk/machines/unmanaged.h"

#include <algorithm>

#include "vesk/base/text.h"
#include "vesk/log/log.h"
#include "vesk/machines/names.h"
#include "vesk/machines/unfinished.h"

namespace vesk::machines {
namespace {

/// A home also loses its machine when the model cannot see that machine, or does not recognise it.
/// This looks for a sign that the home is still wanted, and logs it.
bool isStillWanted(const Context& ctx, const zfs::Zfs& z, const zfs::Dataset& dataset) {
  for (const auto tag : Split(dataset.BootfsDatasets, ',')) {
    // A piece without a "/", such as an empty one, names nothing below a pool and so keeps
    // nothing.
    if (!tag.contains('/')) continue;
    if (z.Find(std::string(tag))) {
      log::Infof(ctx, "Keeping %s as %s still exists", dataset.Name, tag);
      return true;
    }
    // While the pool is not imported the system cannot be looked up, so not finding it proves
    // nothing.
    if (!z.Find(std::string(poolOf(tag)))) {
      log::Infof(ctx, "Keeping %s as %s is on a pool that isn't imported", dataset.Name, tag);
      return true;
    }
  }
  // ZFS would refuse to destroy a mounted home, but only after its snapshots and children had gone.
  for (std::string_view name = dataset.Name; isUserDataset(name); name = zfs::parentName(name)) {
    if (const auto home = z.Find(std::string(name)); home && home->Mounted) {
      log::Infof(ctx, "Keeping %s as %s is mounted", dataset.Name, name);
      return true;
    }
  }
  return false;
}

ByName<const zfs::Dataset*> findCandidates(const Context& ctx, const zfs::Zfs& z,
                                           const Model& model, std::set<std::string>& given_up) {
  ByName<const zfs::Dataset*> candidates;
  for (const auto* dataset : model.unmanagedDatasets) {
    if (dataset->IsSnapshot || given_up.contains(dataset->Name)) continue;
    const auto is_users = dataset->IsUserDataset();
    if (!is_users) {
      log::Warningf(ctx, "Couldn't determine if %s was a user dataset %v", dataset->Name,
                    is_users.error());
    }
    // An error counts as "not a user dataset", so in doubt the dataset is kept.
    if (!is_users.value_or(false)) continue;
    if (isStillWanted(ctx, z, *dataset)) {
      // Later passes then neither check this home nor log it again.
      given_up.insert(dataset->Name);
    } else {
      log::Debugf(ctx, Untranslated("Adding %s to unmanaged user candidate list"), dataset->Name);
      candidates.emplace(dataset->Name, dataset);
    }
  }
  return candidates;
}

void destroyWithDependencies(zfs::NoTransaction& z, const std::string& candidate,
                             const std::vector<zfs::DatasetRef>& dependencies,
                             std::set<std::string>& given_up, std::vector<std::string>& stayed) {
  const auto destroy = [&](const std::string& name) {
    if (const auto destroyed = z.Destroy(name); !destroyed) {
      log::Warningf(z.Context(), "Couldn't destroy user dataset %s (due to %s): %v", name,
                    candidate, destroyed.error());
      // A failure does not stop the remaining destructions, but the name is given up; otherwise
      // the same candidate would come back in every pass.
      given_up.insert(name);
      stayed.push_back(name);
    }
  };
  log::Debugf(z.Context(), Untranslated("Trying to destroy %s"), candidate);
  for (const auto& dependency : dependencies) destroy(dependency->Name);
  destroy(candidate);
}

}  // namespace

Result<std::vector<std::string>> collectUnmanagedUserDatasets(
    const Context& ctx, zfs::Zfs& z, const Model& model, const std::set<std::string>& spared,
    const std::function<Result<>()>& rescan) {
  auto direct = z.NewNoTransaction(ctx);
  log::Debugf(ctx, "Unmanaged past user datasets GC");
  std::set<std::string> given_up;
  // Holds only failed destructions; homes kept on purpose appear in given_up alone.
  std::vector<std::string> stayed;
  for (int pass = 0;;) {
    log::Debugf(ctx, Untranslated("GC Unmanaged user Pass #%d"), pass);
    const auto candidates = findCandidates(ctx, z, model, given_up);
    if (candidates.empty()) return stayed;

    const auto& [name, candidate] = *candidates.begin();
    log::Debugf(ctx, Untranslated("Analyzing candidate %s"), name);
    const auto dependencies = direct.Dependencies(*candidate);
    // A person's snapshot keeps the home, whatever it is called.
    const auto obstacle = std::ranges::find_if(dependencies, [&](const zfs::DatasetRef& other) {
      // Another filesystem may go along only if it is a candidate itself. One that was given up
      // earlier is no longer a candidate, so it blocks this home too.
      if (!other->IsSnapshot) return !candidates.contains(other->Name);
      return spared.contains(other->Name) || !madeByUs(*other);
    });
    if (obstacle != dependencies.end()) {
      log::Infof(
          ctx, Untranslated("Won’t remove %s: %s is a dependency not listed for auto destruction"),
          name, (*obstacle)->Name);
      given_up.insert(name);
      // Nothing was destroyed, so the model is still current and needs no rescan.
      continue;
    }
    destroyWithDependencies(direct, name, dependencies, given_up, stayed);
    // The candidates point to records of the model, which rescan renews, so nothing from this pass
    // is used after it.
    VESK_TRY(rescan());
    ++pass;
  }
}

}  // namespace vesk::machines
