#pragma once

#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>

#include <memory>

#include "upgrader/app/backend/upgrade.h"
#include "upgrader/app/views/view.h"
#include "upgrader/app/widgets/header_bar.h"
#include "upgrader/app/widgets/icon_lines.h"

namespace upgrader::views {

/// Lists what stands in the upgrade's way, as things stood when the view was built.
class ActionRequired : public View {
 public:
  /// Either of the daemon's findings may be empty. Read-only paths hide a lack of space.
  ActionRequired(Gtk::Window& window, widgets::HeaderBar& header_bar,
                 const backend::Services& services, const backend::Upgrade& upgrade,
                 const backend::ReadOnly& read_only, const backend::SpaceNeeded& space);

  widgets::Signal<void()> cancelled;
  widgets::Signal<void()> check_again;

 private:
  void add_read_only_line(const backend::ReadOnly& read_only);
  void add_space_line(const backend::SpaceNeeded& space);
  Gtk::Widget& ways_to_free_space(const backend::SpaceNeeded& space);
  void on_trash_button_clicked();
  void on_trash_response(int response);

  Gtk::Window& window_;
  widgets::IconLines lines_;
  Gtk::Button trash_button_;
  std::unique_ptr<Gtk::MessageDialog> trash_dialog_;
};

}  // namespace upgrader::views
