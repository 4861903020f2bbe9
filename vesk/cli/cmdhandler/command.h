#pragma once

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vesk/base/result.h"
#include "vesk/cli/cmdhandler/options.h"

/// A program's commands as one tree of plain data, which parsing, help and completion all read.
namespace vesk::cli {

struct Flag {
  using Switch = bool Options::*;
  using Counter = std::size_t Options::*;
  using Text = std::string Options::*;
  using Integer = std::int32_t Options::*;

  std::string_view name;    ///< "--user"
  std::string_view letter;  ///< "-u", or empty
  std::variant<Switch, Counter, Text, Integer> field;
  std::string_view usage;

  bool TakesValue() const;
};

/// How many arguments a command takes.
struct Arity {
  std::size_t least = 0;
  std::size_t most = 0;
};

constexpr Arity Exactly(std::size_t count) { return {count, count}; }
constexpr Arity AtMost(std::size_t count) { return {0, count}; }
inline constexpr Arity kAnyArguments = AtMost(std::numeric_limits<std::size_t>::max());

struct Command {
  std::string_view use;  ///< Its name, then its arguments: "show [MachineID]".
  std::string_view summary;
  std::string description;
  std::function<Result<>(const Options&)> run;  ///< None for a group, which needs a sub-command.
  Arity arity;
  bool hidden = false;      ///< Left out of help, suggestions and completion, but works when typed.
  std::vector<Flag> flags;  ///< Its sub-commands take them too.
  std::vector<Command> children;

  std::string_view Name() const;
  /// The sub-command of that name, hidden or not; null if there is none.
  const Command* Child(std::string_view name) const;
  std::vector<const Command*> ChildrenByName() const;
};

/// A command in its place: the commands from the root down to it.
class Path {
 public:
  explicit Path(const Command& root) : commands_{&root} {}

  Path Down(const Command& child) const;

  const Command& operator*() const { return *commands_.back(); }
  const Command* operator->() const { return commands_.back(); }
  bool IsRoot() const { return commands_.size() == 1; }

  /// "veskctl machine show", with the separator that is asked for.
  std::string Name(std::string_view separator = " ") const;

  /// Both in name order.
  std::vector<Flag> OwnFlags() const;
  std::vector<Flag> InheritedFlags() const;

 private:
  std::vector<const Command*> commands_;
};

/// Adds to the root a copy of the command `name` of its group `group`.
void RegisterAlias(Command& root, std::string_view group, std::string_view name);

}  // namespace vesk::cli
