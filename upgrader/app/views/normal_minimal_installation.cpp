/*
 * Lets the user pick between the normal and the minimal option of one version. Two grouped radio
 * buttons hold the choice, and Continue looks up the matching entry of `options_` when it is
 * clicked. Back and Continue sit in the header bar and only emit signals, which leaves the change
 * of view to the owner.
 */
#include "upgrader/app/views/normal_minimal_installation.h"

#include <glib/gi18n.h>

#include <algorithm>

#include "upgrader/app/widgets/buttons.h"
#include "upgrader/app/widgets/labels.h"

namespace upgrader::views {
namespace {

using namespace widgets;

Gtk::Widget& described(Gtk::RadioButton& choice, const Glib::ustring& description) {
  auto& label = left_label(dimmed(description));
  label.set_margin_start(25);
  return column(6, {choice, label});
}

}  // namespace

NormalMinimalInstallation::NormalMinimalInstallation(HeaderBar& header_bar,
                                                     backend::UpgradeOptions options)
    : options_(std::move(options)),
      normal_(_("Normal installation")),
      minimal_(_("Minimal installation")) {
  // Grouping makes the two exclude each other; `normal_`, which starts the group, is active at
  // first.
  minimal_.join_group(normal_);
  auto& page = add_page({
      centred_label(heading(_("Installation type"))),
      described(normal_, _("Creative suite, advanced productivity software, utilities and premium "
                           "desktop layouts.")),
      described(minimal_, _("Core utilities and premium desktop layouts.")),
  });
  page.set_spacing(32);
  page.set_margin_top(0);
  fill_header_bar(header_bar);
}

void NormalMinimalInstallation::fill_header_bar(HeaderBar& header_bar) {
  auto& back = *Gtk::make_managed<Gtk::Button>();
  back.set_image_from_icon_name("go-previous-symbolic");
  // The button has only an icon, so screen readers need a name for it.
  back.get_accessible()->set_name(_("Back"));
  back.signal_clicked().connect(go_back.make_slot());

  header_bar.clear();
  // Relies on the list not being empty. The first option's name stands for the version.
  header_bar.set_subtitle(options_.front().name);
  header_bar.pack_start(back);
  header_bar.pack_end(button(
      _("Continue"), sigc::mem_fun(*this, &NormalMinimalInstallation::on_continue_button_clicked),
      ButtonStyle::kSuggested));
}

// Searches by flag and not by position, so the order of the options doesn't matter: with
// `minimal_` active it takes the first option whose `minimal` is true. If there is none, nothing
// is emitted.
void NormalMinimalInstallation::on_continue_button_clicked() {
  const auto chosen =
      std::ranges::find(options_, minimal_.get_active(), &backend::UpgradeOption::minimal);
  if (chosen != options_.end()) option_selected.emit(*chosen);
}

}  // namespace upgrader::views
