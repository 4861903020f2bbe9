/*
 * Builds the page that ends a check, a run or a request, with an error report if there is one.
 * `has_report()` steers the layout: the consent text, the report and the privacy link appear only
 * with error information, and the closing button then also gives consent. `upgrade_` may be null,
 * so it is used behind that test or a condition that implies an attempt. It and `inhibitor_` are
 * borrowed and must outlive the view.
 */
#include "upgrader/app/views/outcome.h"

#include <glib/gi18n.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/expander.h>
#include <gtkmm/linkbutton.h>

#include "upgrader/app/backend/end_session.h"
#include "upgrader/app/widgets/buttons.h"
#include "upgrader/app/widgets/images.h"
#include "upgrader/app/widgets/labels.h"
#include "upgrader/app/widgets/text_panel.h"
#include "upgrader/common/error.h"
#include "upgrader/common/log.h"
#include "upgrader/distribution/hosts.h"

namespace upgrader::views {
namespace {

using namespace widgets;
using Glib::ustring;

// `heading_markup` wins over `heading` and is used as markup just as it stands, so it and its
// translations must be well formed. One of the two has to be set.
Markup heading_of(const Outcome::Content& content) {
  if (content.heading_markup != nullptr) return {_(content.heading_markup)};
  return heading(_(content.heading));
}

Gtk::Widget& consent_label() {
  return centred_label(sentences(_("Send an error report to help fix this problem."),
                                 _("No personal data is included in the error report.")));
}

Gtk::Widget& report_area(const ustring& text) {
  auto& content = row(6);
  content.set_margin_top(6);
  content.pack_start(*Gtk::make_managed<TextPanel>(text, 100), Gtk::PACK_EXPAND_WIDGET);
  // The handler keeps its own copy of the text, since it runs after this function has returned.
  append(content,
         column(0, {button(_("Copy"), [text] { Gtk::Clipboard::get()->set_text(text); })}));

  auto& expander = *Gtk::make_managed<Gtk::Expander>(_("Content of the report"));
  expander.add(content);
  return expander;
}

// The toolkit's own way names the window to the browser, and loses that name on X11. True: the
// link is handled, and the toolkit's way is not taken.
bool open_in_browser(const ustring& address) {
  try {
    common::checked(gtk_show_uri_on_window, nullptr, address.c_str(), GDK_CURRENT_TIME);
  } catch (const Glib::Error& error) {
    common::log_warning(error);
  }
  return true;
}

Gtk::Widget& privacy_link() {
  const ustring address = ustring("https://") + distribution::kWebSiteHost + "/legal/privacy/";
  auto& link = *Gtk::make_managed<Gtk::LinkButton>(address, _("Privacy Policy"));
  // The final `false` connects this handler ahead of the default one, which a true result then
  // skips. That is why the link is marked as visited by hand. Capturing `link` by reference works
  // because the handler belongs to that same widget.
  link.signal_activate_link().connect(
      [&link, address] {
        link.set_visited();
        return open_in_browser(address);
      },
      false);
  return link;
}

}  // namespace

Outcome::Outcome(const Content& content, HeaderBar& header_bar, backend::Inhibitor& inhibitor,
                 backend::Upgrade* upgrade)
    : inhibitor_(inhibitor), upgrade_(upgrade) {
  header_bar.clear();
  header_bar.set_title(_(content.header_title));
  if (upgrade != nullptr) header_bar.set_subtitle(content.names_new_system ? "" : upgrade->name());

  auto& message = add_centred({picture(content.icon), centred_label(heading_of(content))});
  if (content.body != nullptr) append(message, centred_label(_(content.body)));
  // Contents that set `names_new_system` must come with an attempt, as its name is read here.
  if (content.names_new_system) append(message, current_system_label(upgrade->name()));
  if (has_report()) append(message, consent_label());
  append(message, buttons(content.offer));

  if (has_report()) {
    append(*this, report_area(upgrade->error_info()));
    pack_end(privacy_link(), Gtk::PACK_SHRINK);
  }
}

Gtk::Widget& Outcome::buttons(Offer offer) {
  using enum ButtonStyle;
  auto& buttons = button_row();
  if (offer == Offer::kCheckAgain) {
    append(buttons, button(_("Check Again"), check_again.make_slot(), kSuggested));
  } else if (offer == Offer::kRestart) {
    append(buttons, button(_("Restart"), [this] { on_restart_button_clicked(); }, kSuggested));
  }

  // Only one button in the row is suggested. With `kRestart` and a report, "Restart" is suggested
  // and "Send Report & Close" is plain; with `kNothing`, the closing button takes the emphasis.
  const ButtonStyle style = offer == Offer::kNothing ? kSuggested : kPlain;
  if (has_report()) {
    // TRANSLATORS: Joins two actions into the label of one button: "Send Report & Close".
    report_button_.set_label(ustring::sprintf(_("%s & %s"), _("Send Report"), _("Close")));
    report_button_.signal_clicked().connect([this] { on_report_error_button_clicked(); });
    set_style(report_button_, style);
    append(buttons, report_button_);
  } else {
    append(buttons, button(_("Close"), quit_app.make_slot(), style));
  }
  return buttons;
}

// Nothing is sent here: the report goes out as the window quits.
void Outcome::on_report_error_button_clicked() {
  // Keeps a second click from giving consent and quitting twice.
  report_button_.set_sensitive(false);
  // A widget has no GDK window before it is realised, so the cursor is set only after the test.
  if (get_realized()) get_window()->set_cursor(Gdk::Cursor::create(get_display(), "wait"));
  // Consent has to be recorded before `quit_app`. The pointer isn't null here, because the button
  // is connected only if `has_report()` is true.
  upgrade_->allow_error_reporting();
  quit_app.emit();
}

// Gives up the inhibition first; otherwise this program could itself hold up the restart it asks
// for.
void Outcome::on_restart_button_clicked() {
  inhibitor_.uninhibit();
  backend::end_session::restart();
}

}  // namespace upgrader::views
