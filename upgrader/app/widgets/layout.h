#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <initializer_list>

/// Every function of this folder that returns a widget makes a managed one: the container that it
/// is put into owns it.
namespace upgrader::widgets {

using Children = std::initializer_list<std::reference_wrapper<Gtk::Widget>>;

/// Boxes whose children, these and any given to `append`, keep their natural size along the box.
Gtk::Box& row(int spacing, Children children = {});
Gtk::Box& column(int spacing, Children children = {});
void append(Gtk::Box& box, Gtk::Widget& child);

/// Destroys what was put into the container. Its children must be managed.
void destroy_children(Gtk::Container& container);

}  // namespace upgrader::widgets
