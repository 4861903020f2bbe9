/*
 * Builds and runs the dialog that asks for access to the location. The constructor assembles the
 * content and the buttons, with Allow insensitive and Deny as the default. Mapping the dialog
 * starts a timer that makes Allow sensitive, and a key pressed before then starts it afresh.
 * `hold_allow_back` and `release_allow` are the two halves of that cycle and share the connection
 * `release_`.
 */
#include "location-agent/dialog.h"

#include <glib/gi18n-lib.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

namespace ag::widgets {
namespace {

/// Long enough for a person to see what is asked, short enough not to be noticed.
constexpr unsigned kAllowDelayMilliseconds = 1000;

Gtk::Label& make_label(const Glib::ustring& text) {
  auto& label = *Gtk::make_managed<Gtk::Label>(text);
  label.set_max_width_chars(50);
  label.set_line_wrap();
  label.set_xalign(0);
  return label;
}

Gtk::Widget& make_picture(const Glib::RefPtr<Gio::Icon>& app_icon) {
  auto& marker = *Gtk::make_managed<Gtk::Image>();
  marker.set_from_icon_name("mark-location-symbolic", Gtk::ICON_SIZE_DIALOG);

  auto& picture = *Gtk::make_managed<Gtk::Overlay>();
  picture.set_valign(Gtk::ALIGN_START);
  picture.add(marker);
  // An application without an icon gets the plain marker; otherwise its icon sits in the lower
  // right corner, or the lower left in a right-to-left layout.
  if (app_icon) {
    auto& badge = *Gtk::make_managed<Gtk::Image>(app_icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    badge.set_halign(Gtk::ALIGN_END);
    badge.set_valign(Gtk::ALIGN_END);
    picture.add_overlay(badge);
  }
  return picture;
}

Gtk::Widget& make_content(const Glib::ustring& message, const Glib::ustring& app_name,
                          const Glib::RefPtr<Gio::Icon>& icon) {
  // This label shows plain text, so a name containing markup characters appears literally. Only
  // the detail below is parsed as markup, and its caller must have escaped whatever is not meant
  // as such.
  auto& question = make_label(
      // TRANSLATORS: %s is an application's name.
      Glib::ustring::sprintf(_("Allow %s to Access This Device's Location?"), app_name));
  question.get_style_context()->add_class("primary");
  auto& detail = make_label(message);
  detail.set_use_markup();

  auto& grid = *Gtk::make_managed<Gtk::Grid>();
  grid.set_column_spacing(12);
  grid.set_row_spacing(6);
  grid.set_margin_start(12);
  grid.set_margin_end(12);
  grid.attach(make_picture(icon), 0, 0, 1, 3);
  grid.attach(question, 1, 0);
  grid.attach(detail, 1, 1);
  return grid;
}

}  // namespace

Geoclue2Dialog::Geoclue2Dialog(const Glib::ustring& message, const Glib::ustring& app_name,
                               const Glib::RefPtr<Gio::Icon>& icon)
    : Gtk::Dialog(_("Location Dialog"), /*modal=*/true) {
  set_position(Gtk::WIN_POS_CENTER);
  set_resizable(false);
  set_deletable(false);
  set_skip_taskbar_hint();
  set_keep_above();
  get_content_area()->add(make_content(message, app_name, icon));
  add_buttons();
}

void Geoclue2Dialog::add_buttons() {
  Gtk::Button& deny = *add_button(_("Deny"), Gtk::RESPONSE_NO);
  // Kept for the event handlers, which use it without a null check; the constructor gets here
  // before any event can arrive.
  allow_ = add_button(_("Allow"), Gtk::RESPONSE_YES);
  allow_->get_style_context()->add_class("suggested-action");
  allow_->set_sensitive(false);
  // The dialog takes the keyboard unasked: a Return meant for another window must not allow.
  set_default(deny);

  Gtk::Widget& area = *deny.get_parent();
  area.set_margin_top(14);
  area.set_margin_bottom(6);
  area.set_margin_start(6);
  area.set_margin_end(6);
}

void Geoclue2Dialog::show_all_vfunc() {
  Gtk::Dialog::show_all_vfunc();
  // The window to focus exists only once the base class has shown the dialog, so this cannot come
  // first.
  get_window()->focus(GDK_CURRENT_TIME);
}

bool Geoclue2Dialog::on_map_event(GdkEventAny* event) {
  // The delay counts from the moment the dialog is on screen, not from its construction.
  hold_allow_back();
  return Gtk::Dialog::on_map_event(event);
}

// Someone who is still typing has not read the question: Tab or Right then Return or space would
// otherwise move to Allow and press it.
bool Geoclue2Dialog::on_key_press_event(GdkEventKey* event) {
  // Once Allow is sensitive, keys no longer hold it back, or the keyboard could never press it.
  // The check runs before the base class handles the key, so a key that restarts the delay finds
  // Allow insensitive.
  if (!allow_->get_sensitive()) hold_allow_back();
  return Gtk::Dialog::on_key_press_event(event);
}

void Geoclue2Dialog::hold_allow_back() {
  allow_->set_sensitive(false);
  // Without this the earlier timer would still fire. With the dialog mapped at 0 ms and a key
  // pressed at 700 ms, Allow must wait until 1700 ms, not 1000. Disconnecting an empty or finished
  // connection does nothing.
  release_.disconnect();
  // The slot is bound to a trackable object, so a dialog destroyed during the delay takes its
  // timer along.
  release_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &Geoclue2Dialog::release_allow),
                                            kAllowDelayMilliseconds);
}

bool Geoclue2Dialog::release_allow() {
  allow_->set_sensitive(true);
  // Returning false ends the timeout after one run.
  return false;
}

}  // namespace ag::widgets
