/*
 * Turns what a person typed into one state or one machine of the model. Given an ID, both lookups
 * gather every match first and succeed only on exactly one; several are an error that lists the
 * candidates. The pointers returned lead into the model, so they last only as long as its contents
 * do.
 */
#include <set>

#include "vesk/log/log.h"
#include "vesk/machines/model.h"
#include "vesk/machines/names.h"

namespace vesk::machines {
namespace {

/// Stricter than idMatches: of the last element, only what follows its last "_" stands for it.
bool namesMachine(std::string_view id, std::string_view query) {
  // For rpool/ROOT/os_ab12cd@s the last piece is "ab12cd@s", so "s" alone names no machine, though
  // idMatches would take it. Without a "_", rfind gives npos and adding 1 wraps to 0, so the whole
  // element is compared.
  const auto base = baseName(id);
  return id == query || base == query || base.substr(base.rfind('_') + 1) == query;
}

std::vector<const State*> matchingStates(const Model& model, std::string_view id,
                                         std::string_view user) {
  std::vector<const State*> matches;
  std::set<std::string_view> seen;
  const auto consider = [&](std::string_view key, const State& state) {
    // The key is tested before the ID is recorded, so a state met under a key that doesn't match
    // can still be found under another. A state met twice is listed once.
    if (idMatches(key, id) && seen.insert(state.ID).second) matches.push_back(&state);
  };

  if (user.empty()) {
    forEachSystemState(model,
                       [&](const Machine&, const State& state) { consider(state.ID, state); });
    return matches;
  }
  for (const auto& [machine_id, machine] : model.all) {
    const auto states = machine.AllUsersStates.find(user);
    if (states == machine.AllUsersStates.end()) continue;
    for (const auto& [key, state] : states->second) consider(key, *state);
  }
  return matches;
}

}  // namespace

Result<const State*> Model::IDToState(const Context& ctx, std::string_view id,
                                      std::string_view user) const {
  log::Debugf(ctx, Untranslated("finding a matching state for id %s and user %s"), id, user);
  if (id.empty()) return Fail("state id is mandatory");

  const auto matches = matchingStates(*this, id, user);
  if (matches.empty()) return Fail("no matching state for %s", id);
  if (matches.size() == 1) return matches.front();

  std::string lines;
  for (const State* state : matches) {
    lines += Translatef("  - %s (%s)\n", state->ID, dateText(state->LastUsed()));
  }
  return Fail("multiple states are matching %s:\n%sPlease use full state path.", id, lines);
}

Result<const Machine*> Model::GetMachine(std::string_view id) const {
  if (id.empty()) {
    if (current) return current;
    return Fail("no ID given and cannot retrieve current machine. Please specify one ID.");
  }

  std::vector<const Machine*> matches;
  forEachSystemState(*this, [&](const Machine& machine, const State& state) {
    // A machine's own state and its history are visited in a row, so looking at the last match is
    // enough to count the machine once.
    const bool counted = !matches.empty() && matches.back() == &machine;
    if (!counted && namesMachine(state.ID, id)) matches.push_back(&machine);
  });
  if (matches.empty()) return Fail("no machine matches %s", id);
  if (matches.size() == 1) return matches.front();

  std::string lines;
  for (const Machine* machine : matches) lines += Translatef("  - %s\n", machine->ID);
  return Fail("multiple machines match %s:\n%s", id, lines);
}

}  // namespace vesk::machines
