/*
 * Makes wrapping labels from plain text or from Markup. The style helpers escape their text and
 * wrap it in a span, and the Markup overloads build a plain label from the source first and then
 * switch it to markup.
 */
#include "upgrader/app/widgets/labels.h"

#include <glibmm/markup.h>

namespace upgrader::widgets {
namespace {

// Only the text is escaped, so "A & B" becomes "A &amp; B"; attributes goes in as it is and must
// be valid for a Pango span.
Markup span(const Glib::ustring& attributes, const Glib::ustring& text) {
  return {"<span " + attributes + ">" + Glib::Markup::escape_text(text) + "</span>"};
}

Gtk::Label& wrapping_label(const Glib::ustring& text) {
  auto& label = *Gtk::make_managed<Gtk::Label>(text);
  label.set_line_wrap();
  return label;
}

Gtk::Label& as_markup(Gtk::Label& label) {
  label.set_use_markup();
  return label;
}

}  // namespace

Markup heading(const Glib::ustring& text) { return span("size='larger' weight='bold'", text); }

Markup bold(const Glib::ustring& text) { return span("weight='bold'", text); }

Markup dimmed(const Glib::ustring& text) { return span("fgalpha='50%'", text); }

Gtk::Label& centred_label(const Glib::ustring& text) {
  auto& label = wrapping_label(text);
  label.set_hexpand();
  label.set_justify(Gtk::JUSTIFY_CENTER);
  return label;
}

Gtk::Label& centred_label(const Markup& markup) { return as_markup(centred_label(markup.source)); }

Gtk::Label& left_label(const Glib::ustring& text) {
  auto& label = wrapping_label(text);
  // Without this, text narrower than its label would sit in the middle.
  label.set_xalign(0);
  return label;
}

Gtk::Label& left_label(const Markup& markup) { return as_markup(left_label(markup.source)); }

Glib::ustring sentences(const Glib::ustring& first, const Glib::ustring& second) {
  return first + " " + second;
}

}  // namespace upgrader::widgets
