/*
 * Runs the waiting stages of the upgrade behind a spinner and reports their results as signals.
 * `CheckingForUpgrades` asks for permission, then the daemon, then the web service, and stops at
 * the first answer that settles the matter. `GettingUpgradeInstructions` fetches what an attempt
 * needs, and `CheckingSystemReady` passes on the signals of the attempt's own checks.
 */
#include "upgrader/app/views/checking.h"

#include <glib/gi18n.h>
#include <gtkmm/spinner.h>

#include "upgrader/app/widgets/labels.h"
#include "upgrader/common/log.h"

namespace upgrader::views {

using common::Task;

Checking::Checking(const Glib::ustring& text) {
  auto& spinner = *Gtk::make_managed<Gtk::Spinner>();
  spinner.set_size_request(48, 48);
  spinner.start();
  add_centred({spinner, widgets::centred_label(text)});
}

CheckingForUpgrades::CheckingForUpgrades(backend::Services& services, bool show_test_upgrades)
    : Checking(_("Checking for upgrades…")),
      services_(services),
      show_test_upgrades_(show_test_upgrades) {}

// An outdated upgrader ends the check before the web service is asked. A `Glib::Error` from the
// daemon or from `get_upgrades()` is logged and ends in `error_occurred`.
Task<> CheckingForUpgrades::check_for_updates() {
  if (!co_await services_.updates_permission.ensure()) co_return authentication_failed.emit();
  try {
    // The temporary daemon object lives to the end of the full expression, and so through the
    // whole wait.
    const bool found = co_await backend::UpgradeDaemon().check_has_updates();
    if (found) co_return update_required.emit();
    co_await get_upgrades();
  } catch (const Glib::Error& error) {
    common::log_warning(error);
    error_occurred.emit();
  }
}

// No response, an unsuccessful one and an empty list all count as no upgrades. The list can also
// empty out here: if its first option is a test upgrade and those aren't wanted,
// `offered_options()` drops that option and all after it.
Task<> CheckingForUpgrades::get_upgrades() {
  const auto response =
      co_await services_.http.get_upgrade_options(services_.version.from_version_code());
  if (!response || !response->success) co_return no_upgrades_available.emit();
  const auto offered = backend::offered_options(response->upgrades, show_test_upgrades_);
  if (offered.empty()) co_return no_upgrades_available.emit();
  upgrades_available.emit(offered);
}

GettingUpgradeInstructions::GettingUpgradeInstructions(widgets::HeaderBar& header_bar,
                                                       backend::Services& services,
                                                       backend::UpgradeOption option)
    : Checking(_("Downloading upgrade information…")),
      services_(services),
      option_(std::move(option)) {
  header_bar.clear();
  // Reads the member, because the parameter has been moved from.
  header_bar.set_subtitle(option_.name);
}

// Success returns from inside the `try`, so the last line serves a missing response, one that
// can't start an attempt, and a logged error alike.
Task<> GettingUpgradeInstructions::get_instructions() {
  try {
    const auto response = co_await services_.http.get_upgrade_instructions(
        services_.version.from_version_code(), option_);
    if (response && response->can_start_attempt()) co_return received_instructions.emit(*response);
  } catch (const Glib::Error& error) {
    common::log_warning(error);
  }
  error_occurred.emit();
}

CheckingSystemReady::CheckingSystemReady(widgets::HeaderBar& header_bar, backend::Upgrade& upgrade)
    : Checking(_("Checking upgrade requirements…")), upgrade_(upgrade) {
  header_bar.clear();
  header_bar.set_subtitle(upgrade.name());
}

// The relays are connected before the checks are spawned, so that no result is missed. Call it
// once for each view, as a second call would connect them again.
void CheckingSystemReady::run_checks() {
  upgrade_.authentication_failed.connect(authentication_failed.make_slot());
  upgrade_.read_only.connect(read_only.make_slot());
  upgrade_.space_needed.connect(space_needed.make_slot());
  upgrade_.checks_error.connect(checks_error.make_slot());
  upgrade_.checks_passed.connect(checks_passed.make_slot());
  tasks_.spawn(upgrade_.run_checks());
}

}  // namespace upgrader::views
