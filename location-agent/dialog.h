#pragma once

#include <giomm/icon.h>
#include <gtkmm/dialog.h>

namespace ag::widgets {

/// Asks whether an application may know the position. Only Gtk::RESPONSE_YES means that it may.
class Geoclue2Dialog : public Gtk::Dialog {
 public:
  /// `message` is markup, `app_name` is plain text and `icon` may be null.
  Geoclue2Dialog(const Glib::ustring& message, const Glib::ustring& app_name,
                 const Glib::RefPtr<Gio::Icon>& icon);

 protected:
  void show_all_vfunc() override;

 private:
  void add_buttons();
};

}  // namespace ag::widgets
