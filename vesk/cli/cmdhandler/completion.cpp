#include "vesk/cli/cmdhandler/completion.h"

#include <tuple>

#include "vesk/cli/cmdhandler/help.h"
#include "vesk/cli/cmdhandler/output.h"
#include "vesk/i18n/messages.h"

namespace vesk::cli {
namespace {

// The fixed shell functions, and what follows the commands' own. Both say ROOT for the root's name.
constexpr std::string_view kPreamble =
#include "completion_preamble.bash.inc"
    ;
constexpr std::string_view kPostscript =
#include "completion_postscript.bash.inc"
    ;

std::string withRootName(std::string_view text, std::string_view name) {
  constexpr std::string_view kPlaceholder = "ROOT";
  std::string out;
  for (std::size_t at = 0; (at = text.find(kPlaceholder)) != std::string_view::npos;) {
    out.append(text.substr(0, at)).append(name);
    text.remove_prefix(at + kPlaceholder.size());
  }
  return out.append(text);
}

void writeEntry(std::string& out, std::string_view array, std::string_view word) {
  out += Sprintf("    %s+=(%q)\n", array, word);
}

void writeCommands(std::string& out, const Command& command) {
  out += "    commands=()\n";
  for (const Command* child : command.ChildrenByName()) {
    writeEntry(out, child->hidden ? "hidden_commands" : "commands", child->Name());
  }
  out += '\n';
}

void writeFlag(std::string& out, const Flag& flag, bool local) {
  const std::string offered = std::string(flag.name) + (flag.TakesValue() ? "=" : "");
  writeEntry(out, "flags", offered);
  if (flag.TakesValue()) writeEntry(out, "two_word_flags", flag.name);
  if (!flag.letter.empty()) {
    writeEntry(out, flag.TakesValue() ? "two_word_flags" : "flags", flag.letter);
  }
  if (local) writeEntry(out, "local_nonpersistent_flags", offered);
}

void writeFlags(std::string& out, const Path& command) {
  out +=
      "    flags=()\n    two_word_flags=()\n    local_nonpersistent_flags=()\n"
      "    flags_with_completion=()\n    flags_completion=()\n\n";
  for (const Flag& flag : command.OwnFlags()) writeFlag(out, flag, command->children.empty());
  for (const Flag& flag : command.InheritedFlags()) writeFlag(out, flag, false);
  out += '\n';
}

/// Writes the function that describes a command to the shell, after those of its sub-commands.
void gen(std::string& out, const Path& command) {
  for (const Command* child : command->ChildrenByName()) {
    if (child->Name() != kHelpCommand) gen(out, command.Down(*child));
  }
  const std::string name = command.Name("_");
  out += Sprintf(command.IsRoot() ? "_%s_root_command()\n{\n" : "_%s()\n{\n", name);
  out += Sprintf("    last_command=%q\n\n    command_aliases=()\n\n", name);
  writeCommands(out, *command);
  writeFlags(out, command);
  out += "    must_have_one_flag=()\n    must_have_one_noun=()\n    noun_aliases=()\n}\n\n";
}

void writePreamble(std::string& out, std::string_view root_name) {
  out += Sprintf("# bash completion for %-36s -*- shell-script -*-\n", root_name);
  out += "\n" + withRootName(kPreamble, root_name) + "\n";
}

void writePostscript(std::string& out, std::string_view root_name) {
  out += withRootName(kPostscript, root_name);
}

std::string genBashCompletion(const Command& root) {
  std::string script;
  writePreamble(script, root.Name());
  gen(script, Path(root));
  writePostscript(script, root.Name());
  return script;
}

}  // namespace

void installCompletionCmd(Command& root) {
  root.children.push_back({
      .use = "completion",
      .summary = i18n::Translate("Generates bash completion scripts"),
      .description = Translatef("To load completion run\n\n. <(%s completion)\n\n"
                                "To configure your bash shell to load completions for each session "
                                "add to your ~/.bashrc or ~/.profile:\n\n. <(%s completion)\n",
                                root.Name(), root.Name()),
      .run = [&root](const Options&) -> Result<> {
        std::ignore = Print(genBashCompletion(root));
        return {};
      },
      .arity = kAnyArguments,
  });
}

}  // namespace vesk::cli
