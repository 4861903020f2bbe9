/*
 * Turns the model into text for people: a report on one machine, and a table of all machines. The
 * helpers append translated lines, with tabs between the cells, to one string in the order in
 * which they are read. That string goes through AlignColumns once, when it is complete. Nothing
 * here changes the model, and the entries that are sorted on the way only point into it.
 */
#include <algorithm>

#include "vesk/base/columns.h"
#include "vesk/base/text.h"
#include "vesk/i18n/messages.h"
#include "vesk/machines/model.h"

namespace vesk::machines {
namespace {

/// Listed in descending order: newest first, and within one second the greater key first.
struct Entry {
  // The defaulted comparison goes through the members as they are declared, so the time must stay
  // first and the key second. The pointer counts only when both are equal.
  Time time;
  std::string_view key;
  const State* state;
  auto operator<=>(const Entry&) const = default;
};

std::vector<std::string_view> sortedDatasetNames(const State& state) {
  std::vector<std::string_view> names;
  for (const auto* dataset : state.getDatasets()) {
    // A state's names lie all over memory. Fetched together they cost one wait, not one each.
    __builtin_prefetch(names.emplace_back(dataset->Name).data());
  }
  return names;
}

// The callers mean different things by `current`: Info passes whether the machine's root is
// mounted, List whether the machine is the model's current one.
std::string lastUsedText(const State& state, bool current) {
  return current ? std::string(i18n::Translate("current")) : dateText(state.LastUsed());
}

void writeDetails(std::string& out, const State& state, std::string_view indent) {
  // Serves the state itself and then each user's home, so both lists get the same layout.
  const auto write_datasets = [&](const State& owner) {
    for (const auto name : sortedDatasetNames(owner)) out += Translatef("%s\t- %s\n", indent, name);
  };

  out += Translatef("%sLast Booted Kernel:\t%s\n", indent, state.root().LastBootedKernel);
  out += Translatef("%sSystem Datasets:\n", indent);
  write_datasets(state);
  if (!state.Users.empty()) out += Translatef("%sUser Datasets:\n", indent);
  for (const auto& [user, home] : state.Users) {
    out += Translatef("%s\tUser: %s\n", indent, user);
    write_datasets(*home);
  }
}

void writePersistent(std::string& out, const Machine& machine) {
  out += machine.PersistentDatasets.empty() ? Translatef("Persistent Datasets: None\n")
                                            : Translatef("Persistent Datasets:\n");
  for (const auto* dataset : machine.PersistentDatasets) {
    out += Translatef(" - %s\n", dataset->Name);
  }
}

void writeHistory(std::string& out, const Machine& machine, bool full) {
  constexpr std::string_view kIndent = "    ";
  std::vector<Entry> entries;
  for (const auto& [id, state] : machine.History) entries.push_back({state.LastUsed(), id, &state});
  // Greater entries come first: times 50, 70 and 70 with the keys a, b and c are listed as c, b,
  // a.
  std::ranges::sort(entries, std::greater());

  if (!entries.empty()) out += Translatef("History:\t\n");
  for (const auto& [time, id, state] : entries) {
    out += Translatef("  - Name:\t%s\n", id);
    out += Translatef("%sCreated on:\t%s\n", kIndent, dateText(time));
    if (full) writeDetails(out, *state, kIndent);
  }
}

void writeUsers(std::string& out, const Machine& machine, bool full) {
  out += Translatef("Users:\n");
  for (const auto& [user, states] : machine.AllUsersStates) {
    out += Translatef("  - Name:\t%s\n", user);
    if (states.size() > 1) out += Translatef("    History:\t\n");

    // The state that machine.Users holds for this user is left out of the list below. For a user
    // who has none there, the null pointer equals no state, and so all of them are listed.
    const State* shown = machine.Users.contains(user) ? machine.Users.at(user) : nullptr;
    std::vector<Entry> entries;
    for (const auto& [key, state] : states) {
      if (state != shown) entries.push_back({state->LastUsed(), key, state});
    }
    std::ranges::sort(entries, std::greater());
    for (const auto& [time, key, state] : entries) {
      const std::string date = dateText(time);
      out += full ? Translatef("     - %s (%s): %s\n", key, date,
                               Join(sortedDatasetNames(*state), ", "))
                  : Translatef("     - %s (%s)\n", key, date);
    }
  }
}

}  // namespace

std::string Machine::Info(bool full) const {
  std::string out = Translatef("Name:\t%s\n", ID);
  out += Translatef("VEsk:\t%t\n", IsVesk);
  out += Translatef("%sLast Used:\t%s\n", "", lastUsedText(*this, root().Mounted));
  if (full) {
    writeDetails(out, *this, "");
    writePersistent(out, *this);
  }
  writeHistory(out, *this, full);
  writeUsers(out, *this, full);
  return AlignColumns(out, 1);
}

std::string Model::List() const {
  std::string out = Translatef("ID\tVEsk\tLast Used\n") + Translatef("--\t----\t---------\n");
  const auto write_row = [&](const Machine& machine) {
    // Compared by address, here and in the loop below, so `current` has to point at the element of
    // `all` itself. With a copy, the machine would be listed twice.
    out += Translatef("%s\t%t\t%s\n", machine.ID, machine.IsVesk,
                      lastUsedText(machine, &machine == current));
  };
  // The current machine leads the table and is skipped in the loop. Without one, the loop writes
  // every machine.
  if (current) write_row(*current);
  for (const auto& [id, machine] : all) {
    if (&machine != current) write_row(machine);
  }
  return AlignColumns(out, 2);
}

}  // namespace vesk::machines
