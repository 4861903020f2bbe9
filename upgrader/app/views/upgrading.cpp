/*
 * Lays out the progress page and ties it to a backend::Upgrade. The constructor only builds
 * widgets; run connects the attempt's signals to them and to the view's own signals, then starts
 * the attempt. A caller therefore connects to the view before it calls run.
 */
#include "upgrader/app/views/upgrading.h"

#include <glib/gi18n.h>

#include "upgrader/app/widgets/images.h"
#include "upgrader/app/widgets/labels.h"

namespace upgrader::views {

using namespace widgets;

Upgrading::Upgrading(HeaderBar& header_bar, backend::Upgrade& upgrade)
    : upgrade_(upgrade), points_(upgrade.progress_points()) {
  header_bar.clear();
  header_bar.set_title(_("Upgrading"));

  points_.set_margin_top(12);
  add_page({picture("/usr/share/tirel-os-upgrader/tirel-logo.svg"),
            centred_label(heading(Glib::ustring::sprintf(_("Upgrading to %s"), upgrade.name()))),
            points_});

  progress_bar_.property_margin() = 16;
  progress_bar_.set_margin_top(0);
  // pack_end fills from the bottom up: the bar is lowest and the note comes above it.
  pack_end(progress_bar_, Gtk::PACK_SHRINK);
  pack_end(centred_label(_("Upgrading the system may take a long time")), Gtk::PACK_SHRINK);
}

void Upgrading::run() {
  upgrade_.progress_changed.connect(sigc::mem_fun(progress_bar_, &Gtk::ProgressBar::set_fraction));
  upgrade_.progress_point_updated.connect(
      sigc::mem_fun(points_, &ProgressPointsBox::update_status));
  upgrade_.authentication_failed.connect(authentication_failed.make_slot());
  upgrade_.upgrade_failed.connect(upgrade_failed.make_slot());
  upgrade_.upgrade_complete.connect(upgrade_complete.make_slot());
  // Comes last, so that nothing the attempt emits early is missed.
  tasks_.spawn(upgrade_.run());
}

}  // namespace upgrader::views
