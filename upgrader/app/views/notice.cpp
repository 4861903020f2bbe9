/*
 * Turns a `Content` into a centred page of picture, title, optional body and up to two buttons.
 * `add_button()` maps an action to its label, style and effect: some buttons emit a signal for the
 * owner to act on, while others log out or start the software updater directly.
 */
#include "upgrader/app/views/notice.h"

#include <glib/gi18n.h>

#include "upgrader/app/backend/end_session.h"
#include "upgrader/app/backend/launcher.h"
#include "upgrader/app/widgets/buttons.h"
#include "upgrader/app/widgets/images.h"
#include "upgrader/app/widgets/labels.h"

namespace upgrader::views {

using namespace widgets;

Notice::Notice(const Content& content) {
  auto& message = add_centred({picture(content.picture), centred_label(heading(_(content.title)))});
  if (content.body != nullptr) append(message, centred_label(_(content.body)));
  // Places left unset hold `kNone`, the enumerator with value zero, so a notice whose first place
  // is unset gets no button row.
  if (content.buttons.front() == Action::kNone) return;

  auto& buttons = button_row();
  for (const Action action : content.buttons) add_button(buttons, action);
  append(message, buttons);
}

// Each call adds another label, so call it once. The label is shown explicitly because a widget
// added to a container that is already visible doesn't appear by itself.
void Notice::name_current_system(const Glib::ustring& name) {
  auto& label = current_system_label(name);
  append(*this, label);
  reorder_child(label, 0);
  label.show();
}

void Notice::add_button(Gtk::Box& buttons, Action action) {
  using enum ButtonStyle;
  const auto hand_over = sigc::mem_fun(*this, &Notice::hand_over_to_software_updater);
  switch (action) {
    // Reached for the second place of a notice with one button, such as {kLogOut}.
    case Action::kNone:
      return;
    case Action::kClose:
      return append(buttons, button(_("Close"), quit_app.make_slot(), kSuggested));
    case Action::kLogOut:
      return append(buttons, button(_("Log Out"), &backend::end_session::log_out, kSuggested));
    case Action::kOpenUpdater:
      return append(buttons, button(open_label(_("Software Updater")), hand_over, kSuggested));
    case Action::kCheckForUpdates:
      return append(buttons, button(_("Check for Software Updates"), hand_over));
    case Action::kContinue:
      return append(buttons, button(_("Continue"), check_again.make_slot(), kSuggested));
    case Action::kCancel:
      return append(buttons, button(_("Cancel"), cancelled.make_slot()));
  }
}

// The updater is launched before `quit_app`, while this program is still sure to be running.
void Notice::hand_over_to_software_updater() {
  backend::launch_software_updater();
  quit_app.emit();
}

}  // namespace upgrader::views
