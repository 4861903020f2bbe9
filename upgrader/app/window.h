#pragma once

#include <giomm/settings.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>

#include "upgrader/app/backend/upgrade.h"
#include "upgrader/app/views/notice.h"
#include "upgrader/app/views/outcome.h"
#include "upgrader/app/widgets/header_bar.h"
#include "upgrader/common/task.h"

namespace upgrader {

/// The one window. It alone decides the sequence of views, and it owns the current attempt.
class Window : public Gtk::Window {
 public:
  Window(Glib::RefPtr<Gio::Settings> settings, backend::ToolkitInhibition inhibition);

  /// Whether the window has gone from the screen for good, and only waits for the last report.
  bool is_quitting() const { return view_ == nullptr; }

  sigc::signal<void()> quit_app;

 private:
  void start(backend::ToolkitInhibition inhibition);
  void wait_for_network();
  void check_for_upgrades();
  void select_upgrade();
  void on_upgrade_selected(backend::UpgradeOptions options);
  void select_normal_or_minimal(backend::UpgradeOptions options);
  void get_upgrade_instructions(backend::UpgradeOption option);
  void check_requirements();
  void action_required(const backend::ReadOnly& read_only, const backend::SpaceNeeded& space);
  void checks_error();
  void upgrade_ready(const backend::ChecksPassed& checks);
  void run_upgrade();
  void upgrade_complete();

  void cancel_upgrade();
  void on_quit_app();
  common::Task<> report_and_select_again();
  common::Task<> report_and_quit();
  bool on_delete_event(GdkEventAny* event) override;

  using Step = void (Window::*)();
  void authentication_failed(Step again, Step cancel);
  views::Notice& show_notice(const views::Notice::Content& content);
  views::Outcome& show_outcome(const views::Outcome::Content& content);
  /// Destroys the current view, and with it the work that it had started.
  template <typename View, typename... Arguments>
  View& switch_view(Arguments&&... arguments);

  Glib::RefPtr<Gio::Settings> settings_;
  std::optional<backend::Services> services_;  ///< Absent in a live session, and for root.
  backend::UpgradeOptions all_options_;
  std::unique_ptr<backend::Upgrade> upgrade_;

  widgets::HeaderBar header_bar_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Viewport viewport_;
  std::unique_ptr<views::View> view_;
  common::TaskScope tasks_;
};

}  // namespace upgrader
