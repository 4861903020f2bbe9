#include "vesk/base/text.h"
#include "vesk/log/log.h"
#include "vesk/machines/machines.h"
#include "vesk/machines/names.h"
#include "vesk/machines/remove.h"
#include "vesk/machines/retention.h"
#include "vesk/machines/unfinished.h"
#include "vesk/machines/unmanaged.h"

namespace vesk::machines {
namespace {

void logSystemFailure(const Context& ctx, const State& state, const Error& error) {
  log::Errorf(ctx, "Couldn't fully destroy state %s: %v\nPutting it in keep list.", state.ID,
              error);
}

void logUserFailure(const Context& ctx, const State& state, const Error& error) {
  log::Errorf(ctx, "Couldn't fully destroy user state %s: %v.\nPutting it in keep list.", state.ID,
              error);
}

/// A home can lose its last link to a machine during a collection. These are still states when it
/// begins, so they must outlast it.
std::set<std::string> userSnapshotsNamedByHand(const Model& model) {
  std::set<std::string> names;
  for (const auto* dataset : model.allUsersDatasets) {
    if (isNamedByHand(dataset->Name)) names.insert(dataset->Name);
  }
  return names;
}

}  // namespace

Result<> Machines::GC(const Context& ctx, bool all) {
  const auto rescan = [&] {
    return Wrap(Refresh(ctx), Untranslated("Couldn't refresh machine list: %v"));
  };
  z_.RefreshMounted();
  // What this collection chose to destroy and could not; it goes on with the rest.
  Names stayed;
  if (const auto left = unfinishedSaves(z_, model_); !left.empty()) {
    for (const auto& name : left) {
      log::Infof(ctx, "Removing %s, left by a save or a removal that was cut short", name);
      if (const auto destroyed = z_.NewNoTransaction(ctx).DestroySnapshot(name); !destroyed) {
        log::Errorf(ctx, "Couldn't destroy %s: %v", name, destroyed.error());
        stayed.push_back(name);
      }
    }
    VESK_TRY(rescan());
  }
  Retention retention(ctx, model_, conf_.History, time_->Now(), all);
  const auto spared = all ? std::set<std::string>() : userSnapshotsNamedByHand(model_);

  // True if another pass is due. A state that is selected goes or is kept from then on, so the
  // passes come to an end.
  const auto remove_all = [&](const Retention::States& selected, auto log_failure) -> Result<bool> {
    if (selected.empty()) return false;
    for (const State* state : selected) {
      log::Infof(ctx, "Selecting state to remove: %s", state->ID);
      if (const auto removed = remove(ctx, z_, *state); !removed) {
        log_failure(ctx, *state, removed.error());
        retention.keep(*state);
        stayed.push_back(state->ID);
      }
    }
    VESK_TRY(rescan());
    return true;
  };

  // System states go first, because they protect the user states that are linked to them.
  for (int pass = 1; VESK_TRY(remove_all(retention.selectSystemStates(pass), logSystemFailure));
       ++pass) {
    log::Debugf(ctx, "System have changes, rerun system GC");
  }
  for (int pass = 1; VESK_TRY(remove_all(retention.selectUserStates(pass), logUserFailure));
       ++pass) {
    log::Debugf(ctx, "Users states have changes, rerun user GC");
  }
  const auto homes = VESK_TRY(collectUnmanagedUserDatasets(ctx, z_, model_, spared, rescan));
  stayed.insert(stayed.end(), homes.begin(), homes.end());
  if (!stayed.empty()) return Fail("couldn't destroy all it chose: %s stayed", Join(stayed, ", "));
  return {};
}

}  // namespace vesk::machines
