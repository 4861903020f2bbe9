#include <algorithm>
#include <string_view>

#include "vesk/cli/client/commands.h"
#include "vesk/cli/cmdhandler/execute.h"
#include "vesk/cli/daemon_commands.h"
#include "vesk/i18n/i18n.h"

/// One program: the daemon when it is started as "veskd", and the client under any other name.
int main(int argc, char** argv) {
  using namespace vesk;
  i18n::InitI18nDomain("vesk");
  const std::string_view program = argc > 0 ? argv[0] : "";
  const bool is_daemon = program == "veskd" || program.ends_with("/veskd");
  return cli::Execute(is_daemon ? cli::DaemonRootCmd() : cli::client::RootCmd(),
                      {argv + std::min(argc, 1), argv + argc});
}
