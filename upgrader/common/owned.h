#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

namespace upgrader::common {

template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* handle) const {
    Release(handle);
  }
};

/// Owns a C handle: `Owned<GBytes, g_bytes_unref>`.
template <typename T, auto Release>
using Owned = std::unique_ptr<T, Releaser<Release>>;

/// Owns one reference to a GObject. Constructing it takes over a reference that the caller had.
template <typename T>
using Object = Owned<T, g_object_unref>;

/// A new reference to a borrowed object.
template <typename T>
Object<T> retain(T* object) {
  return Object<T>(static_cast<T*>(g_object_ref(object)));
}

/// Copies and frees a string that GLib allocated. Null gives the empty text.
inline std::string take_string(char* text) {
  const Owned<char, g_free> owner(text);
  return text != nullptr ? text : "";
}

}  // namespace upgrader::common
