#pragma once

#include <array>

#include "upgrader/app/views/view.h"

namespace upgrader::views {

/// Says why the upgrade cannot go on, and offers what makes sense there. notices.h has them all.
class Notice : public View {
 public:
  enum class Action { kNone, kClose, kLogOut, kOpenUpdater, kCheckForUpdates, kContinue, kCancel };

  /// The texts are translated when they are shown.
  struct Content {
    const char* picture;
    const char* title;
    const char* body = nullptr;
    std::array<Action, 2> buttons{};
  };

  explicit Notice(const Content& content);

  /// Names the running system above the picture.
  void name_current_system(const Glib::ustring& name);

  widgets::Signal<void()> quit_app;
  widgets::Signal<void()> cancelled;
  widgets::Signal<void()> check_again;

 private:
  void add_button(Gtk::Box& buttons, Action action);
  void hand_over_to_software_updater();
};

}  // namespace upgrader::views
