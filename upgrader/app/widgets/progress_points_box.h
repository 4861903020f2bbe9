#pragma once

#include <gtkmm/box.h>

#include <vector>

#include "upgrader/common/progress.h"

namespace upgrader::widgets {

/// The stages of a run, each with a mark for its status. All begin as waiting, without a mark.
class ProgressPointsBox : public Gtk::Box {
 public:
  explicit ProgressPointsBox(const std::vector<common::ProgressPoint>& points);

  void update_status(common::ProgressPoint point, common::ProgressStatus status);

 private:
  struct Row {
    common::ProgressPoint point;
    Gtk::Box& status_holder;
  };

  std::vector<Row> rows_;
};

}  // namespace upgrader::widgets
