/*
 * Builds managed boxes from a list of children and packs or destroys their contents; row and
 * column differ only in the direction they give make_box.
 */
#include "upgrader/app/widgets/layout.h"

namespace upgrader::widgets {
namespace {

Gtk::Box& make_box(Gtk::Orientation orientation, int spacing, Children children) {
  auto& box = *Gtk::make_managed<Gtk::Box>(orientation, spacing);
  for (Gtk::Widget& child : children) append(box, child);
  return box;
}

}  // namespace

Gtk::Box& row(int spacing, Children children) {
  return make_box(Gtk::ORIENTATION_HORIZONTAL, spacing, children);
}

Gtk::Box& column(int spacing, Children children) {
  return make_box(Gtk::ORIENTATION_VERTICAL, spacing, children);
}

void append(Gtk::Box& box, Gtk::Widget& child) { box.pack_start(child, Gtk::PACK_SHRINK); }

// Container::remove would keep a managed child alive for a new parent.
void destroy_children(Gtk::Container& container) {
  // get_children returns its own list, so destroying a child does not disturb the loop.
  for (Gtk::Widget* child : container.get_children()) gtk_widget_destroy(child->gobj());
}

}  // namespace upgrader::widgets
