/*
 * Declares the view that is shown while an upgrade runs; it borrows the attempt and owns the
 * widgets and the task scope that run uses.
 */
#pragma once

#include <gtkmm/progressbar.h>

#include "upgrader/app/backend/upgrade.h"
#include "upgrader/app/views/view.h"
#include "upgrader/app/widgets/header_bar.h"
#include "upgrader/app/widgets/progress_points_box.h"
#include "upgrader/common/task.h"

namespace upgrader::views {

/// Runs the attempt, shows its progress, and relays how it ends.
class Upgrading : public View {
 public:
  Upgrading(widgets::HeaderBar& header_bar, backend::Upgrade& upgrade);

  void run();
  bool is_deletable() const override { return false; }

  widgets::Signal<void()> authentication_failed;
  widgets::Signal<void()> upgrade_failed;
  widgets::Signal<void()> upgrade_complete;

 private:
  // Not owned: the attempt must outlive the view.
  backend::Upgrade& upgrade_;
  widgets::ProgressPointsBox points_;
  Gtk::ProgressBar progress_bar_;
  // Declared last, so it is destroyed first, while the widgets above still exist.
  common::TaskScope tasks_;
};

}  // namespace upgrader::views
