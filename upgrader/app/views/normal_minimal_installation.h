#pragma once

#include <gtkmm/radiobutton.h>

#include "upgrader/app/backend/upgrade_option.h"
#include "upgrader/app/views/view.h"
#include "upgrader/app/widgets/header_bar.h"

namespace upgrader::views {

/// The choice between the normal and the minimal installation of one version.
class NormalMinimalInstallation : public View {
 public:
  /// `options` must not be empty.
  NormalMinimalInstallation(widgets::HeaderBar& header_bar, backend::UpgradeOptions options);

  widgets::Signal<void(backend::UpgradeOption)> option_selected;
  widgets::Signal<void()> go_back;

 private:
  void fill_header_bar(widgets::HeaderBar& header_bar);
  void on_continue_button_clicked();

  const backend::UpgradeOptions options_;
  Gtk::RadioButton normal_;
  Gtk::RadioButton minimal_;
};

}  // namespace upgrader::views
