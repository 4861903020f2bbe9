/*
 * Builds the page that asks for the final consent to an upgrade. The constructor stacks a picture,
 * a question and a list of advice, adds the expandable lists of removals only if the checks found
 * something to remove, and then puts two buttons into the header bar. Their clicks go straight to
 * the view's two signals, so the view itself decides nothing.
 */
#include "upgrader/app/views/ready.h"

#include <glib/gi18n.h>
#include <glibmm/miscutils.h>
#include <gtkmm/expander.h>

#include "upgrader/app/backend/launcher.h"
#include "upgrader/app/widgets/buttons.h"
#include "upgrader/app/widgets/icon_lines.h"
#include "upgrader/app/widgets/images.h"
#include "upgrader/app/widgets/labels.h"
#include "upgrader/app/widgets/text_panel.h"
#include "upgrader/common/installed_system.h"

namespace upgrader::views {
namespace {

using namespace widgets;
using Glib::ustring;

void add_backup_line(IconLines& lines) {
  auto& line =
      lines.add_line("drive-harddisk-system-symbolic",
                     _("It is recommended that you back up your data and files before upgrading."));
  // The column that add_line returned holds the text, so the button lands below the advice and in
  // line with it. Without the package the advice stands alone.
  if (common::is_apt_package_installed("deja-dup")) {
    append(line, row(6, {button(open_label(_("Backups")), &backend::launch_backup_tool)}));
  }
}

Gtk::Widget& advice(const backend::Upgrade& upgrade, std::uint64_t download_size) {
  auto& lines = *Gtk::make_managed<IconLines>();
  if (upgrade.is_beta()) {
    lines.add_line("dialog-warning-symbolic",
                   sentences(_("This upgrade is in testing and may fail."),
                             _("Do not continue on production systems.")));
  }
  lines.add_line("go-next-symbolic", _("Once the upgrade begins, the process cannot be canceled."));
  lines.add_line("emblem-documents-symbolic",
                 _("To prevent data loss, close all open applications and documents."));
  add_backup_line(lines);
  if (upgrade.restart_required()) {
    lines.add_line(
        "preferences-system-time-symbolic",
        _("Installing the upgrade may take a long time and requires restarting the computer."));
  }
  lines.add_line("battery-full-charging-symbolic", _("Keep your computer plugged into AC power."));
  // Glib::format_size counts in powers of 1000, so 1500000000 bytes read as 1.5 GB.
  lines.add_line(
      "network-transmit-receive-symbolic",
      sentences(_("Keep your computer connected to the internet."),
                ustring::sprintf(_("%s will be downloaded."), Glib::format_size(download_size))));
  lines.add_line(
      "system-run-symbolic",
      _("The upgrade may fail if you previously modified the operating system's core components."));
  return lines;
}

/// A collapsed list, whose title is a format for the number of its entries.
Gtk::Widget& counted_list(const char* title, const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) text += entry + "\n";
  // Drops the newline after the last entry, which would show as a blank line: "a" and "b" give
  // "a\nb\n", then "a\nb". The list must not be empty, as pop_back needs a character; removals
  // calls this only for lists with entries.
  text.pop_back();

  auto& panel = *Gtk::make_managed<TextPanel>(text);
  panel.set_margin_top(6);
  auto& expander =
      *Gtk::make_managed<Gtk::Expander>(ustring::sprintf(title, static_cast<int>(entries.size())));
  expander.add(panel);
  return expander;
}

Gtk::Widget& removals(const backend::ChecksPassed& checks) {
  auto& lists = column(12);
  lists.set_margin_top(16);
  if (const auto count = checks.removed_packages.size()) {
    // ngettext picks the plural form for the count but leaves %d in place; counted_list fills it
    // in from the size of the same list.
    const char* title =
        ngettext("%d package will be removed", "%d packages will be removed", count);
    append(lists, counted_list(title, checks.removed_packages));
  }
  if (const auto count = checks.removed_repos.size()) {
    const char* title =
        ngettext("%d repository will be removed", "%d repositories will be removed", count);
    append(lists, counted_list(title, checks.removed_repos));
  }
  return lists;
}

}  // namespace

Ready::Ready(HeaderBar& header_bar, const backend::Upgrade& upgrade,
             const backend::ChecksPassed& checks) {
  auto& page = add_page({picture("/usr/share/icons/hicolor/48x48/apps/tirel-os-upgrader.png"),
                         centred_label(Markup{_("<b><big>Start the upgrade?</big></b>")}),
                         advice(upgrade, checks.download_size)});
  // With nothing to remove, removals would return an empty column that still takes up its margin.
  if (!checks.removed_packages.empty() || !checks.removed_repos.empty()) {
    append(page, removals(checks));
  }

  header_bar.clear();
  header_bar.set_subtitle(upgrade.name());
  header_bar.ask(cancelled.make_slot(), _("Upgrade"), confirm_upgrade.make_slot());
}

}  // namespace upgrader::views
