/*
 * Builds a page of the things the user must put right, one line for each obstacle found. The
 * constructor asks the services about power and network, then adds at most one disk line from the
 * daemon's findings. A space line also carries ways to free space, among them a trash button whose
 * dialog runs through `on_trash_button_clicked()` and `on_trash_response()`. The page doesn't
 * refresh itself; `check_again` leaves that to the owner.
 */
#include "upgrader/app/views/action_required.h"

#include <glib/gi18n.h>
#include <glibmm/miscutils.h>

#include <algorithm>

#include "upgrader/app/backend/launcher.h"
#include "upgrader/app/backend/trash.h"
#include "upgrader/app/widgets/buttons.h"
#include "upgrader/app/widgets/images.h"
#include "upgrader/app/widgets/labels.h"
#include "upgrader/common/installed_system.h"

namespace upgrader::views {
namespace {

using namespace widgets;
using common::SpaceNeededInfo;
using Glib::format_size;
using Glib::ustring;

constexpr const char* kDiskIcon = "drive-harddisk-system-symbolic";

// Adds up the shortfalls of all entries. With 1 GB free and 2 GB needed on one partition, and 3 GB
// free and 1 GB needed on another, it asks for 3 GB more and reports 4 GB free.
ustring summarise(const std::vector<SpaceNeededInfo>& infos) {
  SpaceNeededInfo all;
  for (const SpaceNeededInfo& info : infos) {
    all.free += info.free;
    all.needed += info.needed;
  }
  return sentences(
      ustring::sprintf(_("Free %s more disk space."), format_size(all.needed)),
      ustring::sprintf(_("You only have %s of free disk space, but %s is required in total."),
                       format_size(all.free), format_size(all.total_needed())));
}

ustring itemise(const std::vector<SpaceNeededInfo>& infos) {
  ustring list;
  for (const SpaceNeededInfo& info : infos) {
    if (!list.empty()) list += "\n";
    list += "• " + info.path + ": ";
    list += ustring::sprintf(_("%s of disk space required"), format_size(info.needed));
  }
  return list;
}

// Decides whether emptying the trash is worth offering: only if the home partition itself is among
// those short of space.
bool home_is_short(const backend::SpaceNeeded& space) {
  return std::ranges::count(space.infos, space.home_partition_path, &SpaceNeededInfo::path) > 0;
}

}  // namespace

ActionRequired::ActionRequired(Gtk::Window& window, HeaderBar& header_bar,
                               const backend::Services& services, const backend::Upgrade& upgrade,
                               const backend::ReadOnly& read_only,
                               const backend::SpaceNeeded& space)
    : window_(window), trash_button_(_("Empty Trash…")) {
  if (!services.power.plugged_in()) {
    lines_.add_line("battery-level-100-charged-symbolic", _("Plug your computer into AC power."));
  }
  if (!services.network.available()) {
    lines_.add_line("network-disconnected-symbolic",
                    _("Re-connect your computer to the internet."));
  }
  if (!read_only.paths.empty()) {
    add_read_only_line(read_only);
  } else if (!space.infos.empty()) {
    add_space_line(space);
  }
  add_page({picture("dialog-warning-symbolic"),
            centred_label(heading(_("Action required before upgrading"))), lines_});

  header_bar.clear();
  header_bar.set_subtitle(upgrade.name());
  header_bar.ask(cancelled.make_slot(), _("Check Again"), check_again.make_slot());
}

void ActionRequired::add_read_only_line(const backend::ReadOnly& read_only) {
  std::string list;
  for (const std::string& path : read_only.paths) list += "• " + path + "\n";
  append(lines_.add_line(kDiskIcon, _("Make system files writeable.")), left_label(list));
}

void ActionRequired::add_space_line(const backend::SpaceNeeded& space) {
  auto& line = lines_.add_line(kDiskIcon, summarise(space.infos));
  // A single entry for "/" would only repeat the summary, so it gets no list. A single entry for
  // another path is itemised, since the summary names no path.
  const bool only_root = space.infos.size() == 1 && space.infos.front().path == "/";
  if (!only_root) append(line, left_label(itemise(space.infos)));
  append(line, ways_to_free_space(space));
}

// Called at most once, from the constructor, so the click handler is connected only once. The row
// comes back empty if neither button applies.
Gtk::Widget& ActionRequired::ways_to_free_space(const backend::SpaceNeeded& space) {
  auto& buttons = row(6);
  if (common::is_apt_package_installed("baobab")) {
    append(buttons,
           button(open_label(_("Disk Usage Analyzer")), &backend::launch_disk_usage_analyzer));
  }
  if (home_is_short(space) && !backend::trash::is_empty()) {
    trash_button_.signal_clicked().connect([this] { on_trash_button_clicked(); });
    // A member, unlike the other button, because `on_trash_response()` has to disable it later.
    append(buttons, trash_button_);
  }
  return buttons;
}

void ActionRequired::on_trash_button_clicked() {
  // Held in a member so that the dialog outlives this handler, which doesn't wait for the answer.
  trash_dialog_ = std::make_unique<Gtk::MessageDialog>(window_, _("Empty all items from Trash?"),
                                                       /*use_markup=*/false, Gtk::MESSAGE_WARNING,
                                                       Gtk::BUTTONS_NONE, /*modal=*/true);
  trash_dialog_->set_secondary_text(_("All items in the Trash will be permanently deleted."));
  trash_dialog_->add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
  set_style(*trash_dialog_->add_button(_("Empty Trash"), Gtk::RESPONSE_OK),
            ButtonStyle::kDestructive);
  // Enter picks Cancel, so a stray key press deletes nothing.
  trash_dialog_->set_default_response(Gtk::RESPONSE_CANCEL);
  trash_dialog_->signal_response().connect([this](int response) { on_trash_response(response); });
  trash_dialog_->show();
}

// Any response but OK, such as closing the dialog, keeps the trash. After OK the button stays
// disabled for the life of this view, as nothing here enables it again. Either way the dialog is
// destroyed.
void ActionRequired::on_trash_response(int response) {
  if (response == Gtk::RESPONSE_OK) {
    trash_button_.set_sensitive(false);
    backend::trash::empty_trash();
  }
  trash_dialog_.reset();
}

}  // namespace upgrader::views
