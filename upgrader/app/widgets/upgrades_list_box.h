#pragma once

#include <gtkmm/listbox.h>

#include "upgrader/app/backend/upgrade_option.h"
#include "upgrader/app/widgets/signal.h"

namespace upgrader::widgets {

/// One row for each version code, in order of first appearance. A row looks as the first option
/// with its code says, and stands for all of them.
class UpgradesListBox : public Gtk::ListBox {
 public:
  explicit UpgradesListBox(const backend::UpgradeOptions& options);

  /// The options of the row whose button was clicked.
  Signal<void(backend::UpgradeOptions)> upgrade_selected;

 private:
  void add_row(const backend::UpgradeOptions& alternatives);
};

}  // namespace upgrader::widgets
