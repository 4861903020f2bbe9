/*
 * Stacks lines of advice, each a small icon beside a column that starts with wrapping text.
 */
#include "upgrader/app/widgets/icon_lines.h"

#include "upgrader/app/widgets/images.h"
#include "upgrader/app/widgets/labels.h"
#include "upgrader/app/widgets/layout.h"

namespace upgrader::widgets {

IconLines::IconLines() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) { set_margin_top(12); }

Gtk::Box& IconLines::add_line(const char* icon, const Glib::ustring& text) {
  // A column rather than a bare label, so that a caller can append a button under the text.
  auto& content = column(6, {left_label(text)});
  append(*this, row(6, {line_icon(icon), content}));
  return content;
}

}  // namespace upgrader::widgets
