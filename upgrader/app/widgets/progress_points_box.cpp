/*
 * Shows the stages of an upgrade as rows, each with a holder for a mark and a label. The
 * constructor makes the rows and remembers which holder belongs to which point; update_status
 * finds the holder by its point and replaces the mark in it.
 */
#include "upgrader/app/widgets/progress_points_box.h"

#include <glib/gi18n.h>
#include <gtkmm/spinner.h>

#include "upgrader/app/widgets/images.h"
#include "upgrader/app/widgets/labels.h"
#include "upgrader/app/widgets/layout.h"

namespace upgrader::widgets {
namespace {

using common::ProgressPoint;
using common::ProgressStatus;

// An empty holder already takes the room that a spinner needs, so the text beside it keeps its
// place when one appears.
constexpr int kMarkSize = 16;

const char* label_of(ProgressPoint point) {
  switch (point) {
    case ProgressPoint::kPreparing:
      return _("Preparing to upgrade");
    case ProgressPoint::kInstallingNewApps:
      return _("Installing new applications");
    case ProgressPoint::kSoftwareChannels:
      return _("Setting new software channels");
    case ProgressPoint::kInstallingUpgrades:
      return _("Installing the upgrades");
    case ProgressPoint::kCleaning:
      return _("Cleaning up");
    case ProgressPoint::kFinishing:
      return _("Finishing upgrade");
    default:
      return _("Upgrading");
  }
}

Gtk::Widget& spinner() {
  auto& made = *Gtk::make_managed<Gtk::Spinner>();
  made.set_size_request(kMarkSize, kMarkSize);
  made.start();
  return made;
}

void put_mark(Gtk::Box& holder, Gtk::Widget& mark, const char* spoken) {
  // The mark has no text, so a screen reader needs this name to tell the status.
  mark.get_accessible()->set_name(spoken);
  append(holder, mark);
}

void show_status(Gtk::Box& holder, ProgressStatus status) {
  // Clears the old mark first, so there is at most one. A status not named below leaves the holder
  // empty.
  destroy_children(holder);
  if (status == ProgressStatus::kWorking) {
    put_mark(holder, spinner(), _("Working"));
  } else if (status == ProgressStatus::kDone) {
    put_mark(holder, line_icon("emblem-ok-symbolic"), _("Done"));
  } else if (status == ProgressStatus::kDoneWithErrors) {
    put_mark(holder, line_icon("dialog-error-symbolic"), _("Done with errors"));
  }
}

}  // namespace

ProgressPointsBox::ProgressPointsBox(const std::vector<ProgressPoint>& points)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
  for (const ProgressPoint point : points) {
    auto& holder = row(0);
    holder.set_size_request(kMarkSize, kMarkSize);
    holder.set_valign(Gtk::ALIGN_START);
    append(*this, row(6, {holder, left_label(label_of(point))}));
    // Keeps a reference only: the holder belongs to this box through its row.
    rows_.push_back({point, holder});
  }
}

void ProgressPointsBox::update_status(ProgressPoint point, ProgressStatus status) {
  for (const Row& stage : rows_) {
    if (stage.point == point) show_status(stage.status_holder, status);
  }
  // GTK 3 widgets start hidden, so a new mark would not appear without this.
  show_all();
}

}  // namespace upgrader::widgets
