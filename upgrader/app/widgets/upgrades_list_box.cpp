/*
 * Turns a flat list of upgrade options into rows with one button each. group_by_code gathers the
 * options that share a code, add_row draws a row from the first of a group, and a click sends the
 * whole group through upgrade_selected.
 */
#include "upgrader/app/widgets/upgrades_list_box.h"

#include <glib/gi18n.h>
#include <gtkmm/image.h>
#include <gtkmm/separator.h>

#include <algorithm>

#include "upgrader/app/widgets/buttons.h"
#include "upgrader/app/widgets/labels.h"
#include "upgrader/app/widgets/layout.h"

namespace upgrader::widgets {
namespace {

using backend::UpgradeOption;
using backend::UpgradeOptions;

std::vector<UpgradeOptions> group_by_code(const UpgradeOptions& options) {
  std::vector<UpgradeOptions> groups;
  for (const UpgradeOption& option : options) {
    // Codes a, b, a give two groups, {a, a} and {b}. A new group gets its option at once, so
    // front() never meets an empty one.
    const auto group = std::ranges::find(groups, option.code,
                                         [](const auto& members) { return members.front().code; });
    (group != groups.end() ? *group : groups.emplace_back()).push_back(option);
  }
  return groups;
}

Gtk::Widget& describe(const UpgradeOption& option) {
  auto& name = left_label(bold(option.name));
  if (!option.beta) return name;
  auto& warning = *Gtk::make_managed<Gtk::Image>("dialog-warning-symbolic", Gtk::ICON_SIZE_BUTTON);
  return column(6, {name, row(6, {warning, left_label(_("In testing"))})});
}

// GTK calls this for a row with the row before it, or null for the first, so lines appear only
// between rows. A row that already has a header keeps it.
void separate(Gtk::ListBoxRow* list_row, Gtk::ListBoxRow* before) {
  if (before == nullptr || list_row->get_header() != nullptr) return;
  auto& separator = *Gtk::make_managed<Gtk::Separator>();
  separator.show();
  list_row->set_header(separator);
}

}  // namespace

UpgradesListBox::UpgradesListBox(const UpgradeOptions& options) {
  set_selection_mode(Gtk::SELECTION_NONE);
  set_header_func(sigc::ptr_fun(separate));
  for (const UpgradeOptions& alternatives : group_by_code(options)) add_row(alternatives);
}

void UpgradesListBox::add_row(const UpgradeOptions& alternatives) {
  const UpgradeOption& first = alternatives.front();
  // bind stores a copy of the group, which the click needs because the groups are gone once the
  // constructor ends.
  auto& upgrade = button(_("Upgrade"), sigc::bind(upgrade_selected.make_slot(), alternatives),
                         first.beta ? ButtonStyle::kDestructive : ButtonStyle::kSuggested);
  upgrade.set_valign(Gtk::ALIGN_CENTER);

  auto& content = row(16, {describe(first)});
  content.property_margin() = 12;
  content.pack_end(upgrade, Gtk::PACK_SHRINK);

  auto& list_row = *Gtk::make_managed<Gtk::ListBoxRow>();
  list_row.set_activatable(false);
  list_row.add(content);
  add(list_row);
}

}  // namespace upgrader::widgets
