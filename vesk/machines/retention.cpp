/*
 * Picks the states that a garbage collection removes. Both select methods build lists of states,
 * one for each machine or user, and walk sorts each list newest first and cuts it along the time
 * buckets. Thin then hands an overfull bucket to selectStatesToRemove. The clones_ map is filled
 * by the constructor and shrinks with each selected clone, so what one bucket gives up carries
 * over to later lists and passes.
 */
#include "vesk/machines/retention.h"

#include <algorithm>

#include "vesk/log/log.h"
#include "vesk/machines/names.h"
#include "vesk/machines/selection.h"

namespace vesk::machines {

Retention::Retention(const Context& ctx, const Model& model, const config::HistoryRules& rules,
                     Time now, bool all)
    : ctx_(ctx),
      model_(model),
      keep_last_(rules.KeepLast),
      all_(all),
      buckets_(computeBuckets(ctx, now, rules)) {
  log::Debugf(ctx, "Collect datasets");
  for (const auto& record : model.records) {
    // Keyed by the snapshot, with the names of its clones as values. Both are copied, so they stay
    // valid when the model changes between passes.
    if (!record->IsSnapshot && !record->Origin.empty()) {
      clones_[record->Origin].insert(record->Name);
    }
  }
}

Retention::States Retention::selectSystemStates(int pass) {
  log::Debugf(ctx_, Untranslated("GC System Pass #%d"), pass);
  States selected;
  for (const auto& [id, machine] : model_.all) {
    if (!machine.IsVesk) continue;
    States history;
    for (const auto& [name, state] : machine.History) history.push_back(&state);
    if (!walk(std::move(history), std::bind_front(&Retention::keepsSystemState, this), selected)) {
      log::Debugf(ctx_, Untranslated("No more system states left for pass #%d."), pass);
    }
  }
  return selected;
}

Retention::States Retention::selectUserStates(int pass) {
  log::Debugf(ctx_, Untranslated("GC User Pass #%d"), pass);
  States selected;
  // Unlike the system pass, this one also goes through machines that are not Vesk.
  for (const auto& [id, machine] : model_.all) {
    std::unordered_set<std::string_view> system_snapshots;
    // Only the part after the @ counts, as it is what links a user's snapshot to a system
    // snapshot: a@s1 adds s1.
    for (const auto& [name, state] : machine.History) system_snapshots.insert(snapshotPart(name));
    const auto keeps = [&](const State& state, std::int64_t position) {
      return keepsUserState(state, position, system_snapshots);
    };

    for (const auto& [user, states] : machine.AllUsersStates) {
      States history;
      for (const auto& [key, state] : states) {
        // What belongs to the machine's own state, not to its history, is dropped before the walk.
        // It thus takes no place in a bucket and does not count in the positions.
        if (state->parentSystemState() != &machine) history.push_back(state);
      }
      if (!walk(std::move(history), keeps, selected)) {
        log::Debugf(ctx_, Untranslated("No more user states left for pass #%d."), pass);
      }
    }
  }

  // Machines can share a user's state, and it can be destroyed only once.
  std::unordered_set<std::string_view> seen;
  // The first mention of an ID stays and later ones go, so the order of removal is kept.
  std::erase_if(selected, [&](const State* state) { return !seen.insert(state->ID).second; });
  return selected;
}

bool Retention::walk(States states, const KeepRules& keeps, States& selected) {
  // The ID settles equal times, which makes the order, and with it the choice, repeatable.
  std::ranges::sort(states, [](const State* a, const State* b) {
    return a->LastUsed() != b->LastUsed() ? a->LastUsed() > b->LastUsed() : a->ID < b->ID;
  });
  auto end = states.begin();
  // The buckets have to come newest first, since `end` only moves on to older states. With states
  // at 90, 70 and 40 and buckets that start at 60 and 30, the first bucket gets 90 and 70, the
  // second 40.
  for (const Bucket& bucket : buckets_) {
    log::Debugf(ctx_, "bucket %+v", bucket);
    const auto begin = end;
    if (begin == states.end()) return false;
    log::Debugf(ctx_, "current state: %s", (*begin)->ID);

    while (end != states.end() && (*end)->LastUsed() >= bucket.start) ++end;
    if (begin == end) {
      log::Debugf(ctx_, "state.LastUsed (%s) before bucket.start (%s). Continuing",
                  dateText((*begin)->LastUsed()), dateText(bucket.start));
      continue;
    }
    log::Debugf(ctx_, "First state matching for this bucket: %s (%s)", end[-1]->ID,
                dateText(end[-1]->LastUsed()));
    thin(bucket, {begin, end}, begin - states.begin(), keeps, selected);
  }
  // A state older than the start of the last bucket has reached no call of thin, and stays.
  return true;
}

void Retention::thin(const Bucket& bucket, std::span<const State* const> states,
                     std::int64_t position, const KeepRules& keeps, States& selected) {
  // A marker and not a number of places, so it has to be caught before the subtraction below.
  if (bucket.samples == Bucket::kKeepAll) {
    log::Debugf(ctx_, "Keeping all snapshots for this bucket");
    return;
  }
  log::Debugf(ctx_, "Collecting all states for current bucket");
  std::vector<StateWithKeep> entries;
  for (const State* state : states) {
    log::Debugf(ctx_, "Analyzing state %v: %v", state->ID, dateText(state->LastUsed()));
    // The whole bucket is judged before any of it is selected, so the clones struck off below
    // matter only to later buckets, lists and passes.
    entries.push_back({state, keeps(*state, position++)});
  }

  // An upper limit on what goes, as protected states count too: of 5 states for 3 places the
  // excess is 2, but if 4 are protected, only 1 is removed.
  const std::int64_t excess = std::ssize(states) - bucket.samples;
  if (excess <= 0) {
    log::Debugf(ctx_, "No exceeding states for this bucket (delta: %d). Moving on.", excess);
    return;
  }
  log::Debugf(ctx_, "There are %d exceeding states to potentially remove", excess);
  for (const State* state : selectStatesToRemove(ctx_, bucket.samples, entries)) {
    selected.push_back(state);
    // Its origins are older, so they can follow it in this very pass.
    for (const auto* dataset : state->getDatasets()) {
      if (!dataset->Origin.empty()) clones_[dataset->Origin].erase(dataset->Name);
    }
  }
}

}  // namespace vesk::machines
