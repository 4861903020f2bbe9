#include "vesk/cli/daemon_commands.h"

#include "vesk/cli/cmdhandler/output.h"
#include "vesk/config/config.h"
#include "vesk/daemon/daemon.h"

namespace vesk::cli {
namespace {

using i18n::Translate;

Result<> serve(const Options&) { return daemon::Serve(config::SocketPath()); }

Result<> syncBootPrepare(const Options&) {
  return PrintBootMarker(VESK_TRY(daemon::PrepareBoot()));
}

}  // namespace

Command DaemonRootCmd() {
  return {
      .use = "veskd",
      .summary = Translate("The daemon of vesk, the manager of system states on ZFS"),
      .description = std::string(Translate(
          "Vesk lets several installed systems live side by side on one machine and takes\n"
          "snapshots of them automatically. Its dataset layout keeps the users' data apart\n"
          "from system and persistent data, so each can go back in time on its own.\n"
          "Without a command, veskd serves the requests of veskctl until it is idle.")),
      .run = serve,
      .children = {{.use = "boot-prepare",
                    .summary = Translate("Prepare boot by ensuring correct system and user "
                                         "datasets are switched on and off, synchronously"),
                    .run = syncBootPrepare,
                    .hidden = true}},
  };
}

}  // namespace vesk::cli
