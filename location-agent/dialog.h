#pragma once

#include <giomm/icon.h>
#include <gtkmm/dialog.h>

namespace ag::widgets {

/// Asks whether an application may know the position. Only Gtk::RESPONSE_YES means that it may.
///
/// It takes the keyboard as it appears, so keys typed for another window reach it. Allow therefore
/// stays insensitive until the dialog has been on show for a moment without a key pressed in it;
/// Deny, Escape and Return work at once.
class Geoclue2Dialog : public Gtk::Dialog {
 public:
  /// `message` is markup, `app_name` is plain text and `icon` may be null.
  Geoclue2Dialog(const Glib::ustring& message, const Glib::ustring& app_name,
                 const Glib::RefPtr<Gio::Icon>& icon);

 protected:
  void show_all_vfunc() override;
  bool on_map_event(GdkEventAny* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void add_buttons();
  /// Makes Allow insensitive, and sensitive again after a moment without keys.
  void hold_allow_back();
  bool release_allow();

  Gtk::Button* allow_ = nullptr;
  sigc::connection release_;
};

}  // namespace ag::widgets
