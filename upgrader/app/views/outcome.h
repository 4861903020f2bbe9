#pragma once

#include <gtkmm/button.h>

#include "upgrader/app/backend/upgrade.h"
#include "upgrader/app/views/view.h"
#include "upgrader/app/widgets/header_bar.h"

namespace upgrader::views {

/// Says how a check, a run or a request ended. outcomes.h has them all.
class Outcome : public View {
 public:
  /// The button before the one that closes.
  enum class Offer { kNothing, kCheckAgain, kRestart };

  /// The texts are translated when they are shown.
  struct Content {
    const char* header_title;
    const char* icon;
    const char* heading = nullptr;
    const char* heading_markup = nullptr;  ///< In place of `heading`.
    const char* body = nullptr;
    bool names_new_system = false;  ///< The upgrade's name is the body, and not the subtitle.
    Offer offer = Offer::kNothing;
  };

  /// If the attempt has error information, the view shows it and asks for consent to send it.
  /// Without an attempt the header bar's subtitle stays as it is.
  Outcome(const Content& content, widgets::HeaderBar& header_bar, backend::Inhibitor& inhibitor,
          backend::Upgrade* upgrade);

  widgets::Signal<void()> quit_app;
  widgets::Signal<void()> check_again;

 private:
  bool has_report() const { return upgrade_ != nullptr && upgrade_->has_error_info(); }
  Gtk::Widget& buttons(Offer offer);
  void on_report_error_button_clicked();
  void on_restart_button_clicked();

  backend::Inhibitor& inhibitor_;
  backend::Upgrade* upgrade_;
  Gtk::Button report_button_;
};

}  // namespace upgrader::views
