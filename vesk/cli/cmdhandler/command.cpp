/*
 * Answers questions about the command tree: lookup by name, sorted views, and the path from the
 * root to a command. Lookups and paths hold pointers into the tree, so they are valid only while
 * the commands stay where they are.
 */
#include "vesk/cli/cmdhandler/command.h"

#include <algorithm>
#include <span>

#include "vesk/base/text.h"
#include "vesk/i18n/messages.h"

namespace vesk::cli {
namespace {

std::vector<Flag> sortedFlags(std::span<const Command* const> commands) {
  std::vector<Flag> flags;
  for (const Command* command : commands) {
    flags.insert(flags.end(), command->flags.begin(), command->flags.end());
  }
  std::ranges::sort(flags, {}, &Flag::name);
  return flags;
}

}  // namespace

bool Flag::TakesValue() const {
  return std::holds_alternative<Text>(field) || std::holds_alternative<Integer>(field);
}

std::string_view Command::Name() const { return Before(use, ' '); }

const Command* Command::Child(std::string_view name) const {
  const auto child = std::ranges::find(children, name, &Command::Name);
  return child == children.end() ? nullptr : &*child;
}

// Sorts pointers, leaving children in the order of registration.
std::vector<const Command*> Command::ChildrenByName() const {
  std::vector<const Command*> sorted;
  for (const Command& child : children) sorted.push_back(&child);
  std::ranges::sort(sorted, {}, &Command::Name);
  return sorted;
}

Path Path::Down(const Command& child) const {
  Path longer = *this;
  longer.commands_.push_back(&child);
  return longer;
}

std::string Path::Name(std::string_view separator) const {
  std::vector<std::string_view> names;
  for (const Command* command : commands_) names.push_back(command->Name());
  return Join(names, separator);
}

std::vector<Flag> Path::OwnFlags() const { return sortedFlags(std::span(commands_).last(1)); }

// Everything above the last command counts as inherited; for the root alone that is an empty list.
std::vector<Flag> Path::InheritedFlags() const {
  return sortedFlags(std::span(commands_).first(commands_.size() - 1));
}

// Both the group and its command must exist, as neither lookup is checked for null.
void RegisterAlias(Command& root, std::string_view group, std::string_view name) {
  const Command& parent = *root.Child(group);
  const Path original = Path(root).Down(parent).Down(*parent.Child(name));
  Command alias = *original;
  const std::string remark = Translatef("Alias of %s", original.Name());
  alias.description =
      alias.description.empty() ? remark : Sprintf("%s (%s)", alias.description, remark);
  // This may reallocate root.children and leave parent and original dangling, so the copy and its
  // remark are finished before it.
  root.children.push_back(std::move(alias));
}

}  // namespace vesk::cli
