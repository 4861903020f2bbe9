/*
 * Puts a read-only text view into a scroller and that into the frame itself.
 */
#include "upgrader/app/widgets/text_panel.h"

namespace upgrader::widgets {

constexpr int kMargin = 8;

TextPanel::TextPanel(const Glib::ustring& text, std::optional<int> height) {
  text_view_.set_editable(false);
  text_view_.set_cursor_visible(false);
  text_view_.set_monospace();
  text_view_.set_top_margin(kMargin);
  text_view_.set_left_margin(kMargin);
  text_view_.set_bottom_margin(kMargin);
  text_view_.set_right_margin(kMargin);
  text_view_.get_buffer()->set_text(text);

  // With a height of 120 the scroller asks for 120 pixels and scrolls a longer text. With none,
  // vertical scrolling is off, so it grows to the full text, and -1 sets no size of its own.
  scroller_.set_policy(Gtk::POLICY_AUTOMATIC, height ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER);
  scroller_.set_size_request(-1, height.value_or(-1));
  scroller_.add(text_view_);
  add(scroller_);
}

}  // namespace upgrader::widgets
