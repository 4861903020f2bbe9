#include "vesk/cli/cmdhandler/execute.h"

#include <cstdio>

#include "vesk/cli/cmdhandler/completion.h"
#include "vesk/cli/cmdhandler/help.h"
#include "vesk/cli/cmdhandler/output.h"
#include "vesk/cli/cmdhandler/parse.h"
#include "vesk/config/config.h"
#include "vesk/log/log.h"

namespace vesk::cli {
namespace {

constexpr int kCommandFailed = 1;
constexpr int kWrongCommandLine = 2;

void report(const Error& error) {
  if (error.Is<Cancellation>()) {
    log::Errorf({}, "Service took too long to respond. Disconnecting client.");
  } else {
    log::Errorf({}, Untranslated("%v"), error);
  }
}

}  // namespace

int Execute(Command root, std::vector<std::string> words) {
  root.flags.push_back({"--verbose", "-v", &Options::verbose,
                        i18n::Translate("issue INFO (-v) and DEBUG (-vv) output")});
  installCompletionCmd(root);
  installHelpCmd(root);

  const Path command = FindCommand(root, words);
  const auto options = ParseOptions(command, words);
  if (!options) {
    std::fprintf(stderr, "%s\n", Usage(command).c_str());
    report(options.error());
    return kWrongCommandLine;
  }

  config::SetVerboseMode(static_cast<int>(options->verbose));
  const Result<> outcome = options->help ? Print(Help(command)) : command->run(*options);
  if (outcome) return 0;
  report(outcome.error());
  return kCommandFailed;
}

}  // namespace vesk::cli
