/*
 * Shows the current system's name above a list of the upgrades and passes the list's choice on
 * unchanged. The constructor does all the work: the list's signal feeds straight into
 * `upgrade_selected`, so the view stores no choice.
 */
#include "upgrader/app/views/available_upgrades.h"

#include <glib/gi18n.h>

#include "upgrader/app/widgets/labels.h"
#include "upgrader/app/widgets/upgrades_list_box.h"

namespace upgrader::views {

using namespace widgets;

AvailableUpgrades::AvailableUpgrades(HeaderBar& header_bar, const Glib::ustring& current_os_name,
                                     const backend::UpgradeOptions& options) {
  header_bar.clear();
  header_bar.set_title(_("Upgrade Tirel OS"));
  // `clear()` leaves the subtitle of the previous view in place, so it is emptied here.
  header_bar.set_subtitle("");

  auto& list = *Gtk::make_managed<UpgradesListBox>(options);
  list.upgrade_selected.connect(upgrade_selected.make_slot());

  append(*this, current_system_label(current_os_name));
  add_page({left_label(bold(_("Available Upgrades"))), list}).set_margin_bottom(16);
}

}  // namespace upgrader::views
