/*
 * Gathers the facts that identify the running system and matches them against the known editions.
 * `describe_running_system()` collects the facts, and the `VersionCheck` constructor tests them
 * once and keeps the result for its accessors.
 */
#include "upgrader/app/backend/version_check.h"

#include <glibmm/error.h>
#include <glibmm/miscutils.h>

#include <algorithm>

#include "upgrader/common/command.h"
#include "upgrader/common/installed_system.h"
#include "upgrader/common/log.h"
#include "upgrader/distribution/editions.h"

namespace upgrader::backend {
namespace {

using distribution::Edition;

std::string read_architecture() {
  try {
    auto dpkg = common::run_command({"dpkg", "--print-architecture"});
    // `g_strstrip` edits the output in place: "amd64\n" becomes "amd64", without which the
    // comparison in `VersionCheck` would fail.
    return dpkg.succeeded ? g_strstrip(dpkg.output.data()) : "";
  } catch (const Glib::Error& error) {
    common::log_critical(error);
    return "";
  }
}

// An edition without metapackages is told by version and desktop alone. Otherwise one installed
// metapackage is enough.
bool runs(const SystemFacts& system, const Edition& edition) {
  return system.os_version == edition.version_id && system.desktop.contains(edition.desktop) &&
         (edition.metapackages.empty() ||
          std::ranges::any_of(edition.metapackages, system.is_installed));
}

}  // namespace

SystemFacts describe_running_system() {
  return {.os_name = common::get_os_info_value("NAME").value_or(""),
          .os_version = common::get_os_info_value("VERSION_ID").value_or(""),
          .architecture = read_architecture(),
          .desktop = Glib::getenv("XDG_CURRENT_DESKTOP"),
          .is_installed = common::is_apt_package_installed};
}

VersionCheck::VersionCheck(const SystemFacts& system) : desktop_(system.desktop) {
  if (system.os_name != "Tirel OS" || system.architecture != "amd64") return;
  // The first match wins, so the order of the editions decides between two that both fit.
  for (const Edition& edition : distribution::editions()) {
    if (!runs(system, edition)) continue;
    from_version_code_ = edition.code;
    from_version_name_ = edition.name;
    return;
  }
}

}  // namespace upgrader::backend
