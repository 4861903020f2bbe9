#include "vesk/cli/cmdhandler/help.h"

#include <algorithm>

#include "vesk/base/columns.h"
#include "vesk/base/text.h"
#include "vesk/cli/cmdhandler/output.h"
#include "vesk/cli/cmdhandler/suggestions.h"
#include "vesk/i18n/messages.h"

namespace vesk::cli {
namespace {

using i18n::Translate;

std::string section(std::string_view title, std::string_view rows) {
  return rows.empty() ? "" : Sprintf("\n%s\n%s", title, AlignColumns(rows, 3));
}

std::string commandRows(const Command& group) {
  std::string rows;
  for (const Command* child : group.ChildrenByName()) {
    if (!child->hidden) rows += Sprintf("  %s\t%s\n", child->Name(), child->summary);
  }
  return rows;
}

std::string_view placeholderOf(const Flag& flag) {
  if (!flag.TakesValue()) return "";
  return std::holds_alternative<Flag::Text>(flag.field) ? Translate("TEXT") : Translate("NUMBER");
}

std::string flagRows(const std::vector<Flag>& flags) {
  std::string rows;
  for (const Flag& flag : flags) {
    const std::string letter = flag.letter.empty() ? "" : Sprintf("%s,", flag.letter);
    const std::string name = Sprintf("%s %s", flag.name, placeholderOf(flag));
    rows += Sprintf("  %-3s %s\t%s\n", letter, TrimSpace(name), flag.usage);
  }
  return rows;
}

Result<> helpAbout(const Command& root, std::span<const std::string> words) {
  Path path(root);
  for (; !words.empty() && !path->children.empty(); words = words.subspan(1)) {
    const Command* child = path->Child(words[0]);
    if (child == nullptr) return SubcommandsRequiredWithSuggestions(*path, words);
    path = path.Down(*child);
  }
  return Print(Help(path));
}

}  // namespace

Flag HelpFlag() { return {"--help", "-h", &Options::help, Translate("show this help")}; }

std::string Usage(const Path& command) {
  std::vector<Flag> flags = command.OwnFlags();
  flags.push_back(HelpFlag());
  std::ranges::sort(flags, {}, &Flag::name);

  const auto arguments = command->use.substr(command->Name().size());
  std::string usage = Translatef("Usage:\n  %s%s [flags]\n", command.Name(), arguments);
  usage += section(Translate("Commands:"), commandRows(*command));
  usage += section(Translate("Flags:"), flagRows(flags));
  usage += section(Translate("Global flags:"), flagRows(command.InheritedFlags()));
  if (!command->children.empty()) {
    usage +=
        "\n" + Translatef("Run \"%s COMMAND --help\" for more about a command.\n", command.Name());
  }
  return usage;
}

std::string Help(const Path& command) {
  std::string help = Sprintf("%s\n\n", command->summary);
  if (!command->description.empty()) help += Sprintf("%s\n\n", TrimSpace(command->description));
  return help + Usage(command);
}

void installHelpCmd(Command& root) {
  root.children.push_back({
      .use = "help [command]",
      .summary = Translate("Help about any command"),
      .run = [&root](const Options& options) { return helpAbout(root, options.arguments); },
      .arity = kAnyArguments,
  });
}

}  // namespace vesk::cli
