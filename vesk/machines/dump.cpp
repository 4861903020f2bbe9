/*
 * Writes a Model as indented JSON by appending to one string while it walks machines, states and
 * datasets. For nested data, member writes the key and passes the value to the write overload for
 * its type, which may call member again. The functions open, nextElement and close keep the depth
 * and decide on commas and line breaks, so brackets must be opened and closed in pairs. Only the
 * model's own dataset lists are sorted; the others keep the order they have.
 */
#include <algorithm>
#include <nlohmann/json.hpp>

#include "vesk/base/text.h"
#include "vesk/machines/model.h"
#include "vesk/zfs/dataset_json.h"

namespace vesk::machines {
namespace {

using JSON = nlohmann::ordered_json;

/// By name, with "@" read as "#" so that a dataset's snapshots come before its children.
DatasetList sortedDatasets(const DatasetList& datasets) {
  // Plain order would put "p/a/b" before "p/a@s", since "/" is lower than "@"; "#" is lower than
  // "/". The changed names serve only as sort keys.
  std::vector<std::pair<std::string, const zfs::Dataset*>> entries;
  for (const auto* dataset : datasets) {
    std::ranges::replace(entries.emplace_back(dataset->Name, dataset).first, '@', '#');
  }
  std::ranges::sort(entries);
  DatasetList sorted;
  for (const auto& [key, dataset] : entries) sorted.push_back(dataset);
  return sorted;
}

/// Writes the text as it goes. A long history makes tens of megabytes, which as one JSON value
/// would take many times that.
class Dump {
 public:
  std::string of(const Model& model) && {
    open('{');
    memberUnlessEmpty("All", model.all);
    if (!model.cmdline.empty()) member("Cmdline", JSON(model.cmdline));
    if (model.current) member("Current", *model.current);
    memberUnlessEmpty("AllSystemDatasets", sortedDatasets(model.allSystemDatasets));
    memberUnlessEmpty("AllUsersDatasets", sortedDatasets(model.allUsersDatasets));
    memberUnlessEmpty("AllPersistentDatasets", sortedDatasets(model.allPersistentDatasets));
    memberUnlessEmpty("UnmanagedDatasets", sortedDatasets(model.unmanagedDatasets));
    close('}');
    return std::move(text_);
  }

 private:
  static constexpr int kIndent = 3;

  void write(const Machine& machine) {
    open('{');
    if (machine.IsVesk) member("IsVesk", JSON(true));
    membersOf(machine);
    memberUnlessEmpty("AllUsersStates", machine.AllUsersStates);
    memberUnlessEmpty("History", machine.History);
    memberUnlessEmpty("PersistentDatasets", machine.PersistentDatasets);
    close('}');
  }

  void write(const State* state) { write(*state); }
  void write(const State& state) {
    open('{');
    membersOf(state);
    close('}');
  }

  void membersOf(const State& state) {
    member("ID", JSON(state.ID));
    // A state whose time is kZeroTime shows "0001-01-01T00:00:00Z" here.
    member("LastUsed", JSON(rfc3339Text(state.LastUsed())));
    member("Datasets", state.Datasets);
    memberUnlessEmpty("Users", state.Users);
  }

  template <class T>
  void write(const ByName<T>& map) {
    open('{');
    for (const auto& [key, value] : map) member(key, value);
    close('}');
  }

  void write(std::span<const zfs::Dataset* const> datasets) {
    open('[');
    for (const auto* dataset : datasets) {
      nextElement();
      writeValue(zfs::ToJSON(*dataset));
    }
    close(']');
  }

  void writeValue(const JSON& value) {
    // A property or the kernel's command line may hold any bytes.
    const std::string text = value.dump(kIndent, ' ', false, JSON::error_handler_t::replace);
    // The text from dump is indented from the margin, so each line after the first is moved in by
    // the current depth: at depth 2, a line with 3 spaces ends up with 9. Line breaks inside
    // strings are escaped and cause no split.
    const auto lines = Split(text, '\n');
    text_ += lines.front();
    for (const auto line : std::span(lines).subspan(1)) newLine() += line;
  }

  template <class T>
  void member(std::string_view key, const T& value) {
    nextElement();
    writeValue(key);
    text_ += ": ";
    if constexpr (std::same_as<T, JSON>) {
      writeValue(value);
    } else {
      write(value);
    }
  }

  template <class T>
  void memberUnlessEmpty(std::string_view key, const T& value) {
    if (!value.empty()) member(key, value);
  }

  void open(char bracket) {
    text_ += bracket;
    ++depth_;
    empty_ = true;
  }

  void nextElement() {
    // The first element after a bracket takes no comma. Clearing the flag also tells close to put
    // its bracket on a new line.
    if (!std::exchange(empty_, false)) text_ += ',';
    newLine();
  }

  // An empty object stays on one line as "{}". The flag ends up false, because the pair just
  // closed is itself an element of what surrounds it.
  void close(char bracket) {
    --depth_;
    (std::exchange(empty_, false) ? text_ : newLine()) += bracket;
  }

  std::string& newLine() { return text_.append("\n").append(depth_ * kIndent, ' '); }

  std::string text_;
  std::size_t depth_ = 0;
  bool empty_ = true;  ///< Nothing has been written since the last opening bracket.
};

}  // namespace

std::string Model::MarshalJSON() const { return Dump().of(*this); }

}  // namespace vesk::machines
