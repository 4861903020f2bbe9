#pragma once

#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "upgrader/common/owned.h"

namespace upgrader::common {

using Variant = Owned<GVariant, g_variant_unref>;

/// How a C++ type crosses the bus: its `type()`, `pack` to a floating value, and `unpack` from a
/// value of that type. Unlike glibmm's, a `std::string` is text and a wrong type is no exception.
template <typename T>
struct Codec;

template <typename T, char Type, auto Pack, auto Unpack>
struct NumberCodec {
  static std::string type() { return {Type}; }
  static GVariant* pack(T value) { return Pack(value); }
  static T unpack(GVariant* value) { return Unpack(value); }
};

// clang-format off
template <> struct Codec<bool> : NumberCodec<bool, 'b', g_variant_new_boolean, g_variant_get_boolean> {};
template <> struct Codec<double> : NumberCodec<double, 'd', g_variant_new_double, g_variant_get_double> {};
template <> struct Codec<std::int32_t> : NumberCodec<std::int32_t, 'i', g_variant_new_int32, g_variant_get_int32> {};
template <> struct Codec<std::uint32_t> : NumberCodec<std::uint32_t, 'u', g_variant_new_uint32, g_variant_get_uint32> {};
template <> struct Codec<std::int64_t> : NumberCodec<std::int64_t, 'x', g_variant_new_int64, g_variant_get_int64> {};
template <> struct Codec<std::uint64_t> : NumberCodec<std::uint64_t, 't', g_variant_new_uint64, g_variant_get_uint64> {};
// clang-format on

template <typename T>
  requires std::is_enum_v<T>
struct Codec<T> {
  using Number = Codec<std::underlying_type_t<T>>;
  static std::string type() { return Number::type(); }
  static GVariant* pack(T value) {
    return Number::pack(static_cast<std::underlying_type_t<T>>(value));
  }
  static T unpack(GVariant* value) { return static_cast<T>(Number::unpack(value)); }
};

template <>
struct Codec<std::string> {
  static std::string type() { return "s"; }
  /// The bus carries only UTF-8: any other byte becomes the replacement character.
  static GVariant* pack(const std::string& text) {
    return g_variant_new_take_string(g_utf8_make_valid(text.data(), std::ssize(text)));
  }
  static std::string unpack(GVariant* value) { return g_variant_get_string(value, nullptr); }
};

/// A value of any type, in its box.
template <>
struct Codec<Variant> {
  static std::string type() { return "v"; }
  static GVariant* pack(const Variant& value) { return g_variant_new_variant(value.get()); }
  static Variant unpack(GVariant* value) { return Variant(g_variant_get_variant(value)); }
};

template <typename T>
struct Codec<std::vector<T>> {
  static std::string type() { return "a" + Codec<T>::type(); }
  static GVariant* pack(const std::vector<T>& items) {
    std::vector<GVariant*> children;
    children.reserve(items.size());
    for (const T& item : items) children.push_back(Codec<T>::pack(item));
    return g_variant_new_array(G_VARIANT_TYPE(Codec<T>::type().c_str()), children.data(),
                               children.size());
  }
  static std::vector<T> unpack(GVariant* array) {
    std::vector<T> items;
    for (gsize i = 0, count = g_variant_n_children(array); i < count; ++i) {
      items.push_back(Codec<T>::unpack(Variant(g_variant_get_child_value(array, i)).get()));
    }
    return items;
  }
};

template <typename... Ts>
struct Codec<std::tuple<Ts...>> {
  static std::string type() { return (std::string("(") + ... + Codec<Ts>::type()) + ")"; }
  static GVariant* pack(const std::tuple<Ts...>& fields) { return std::apply(pack_fields, fields); }
  static GVariant* pack_fields(const Ts&... fields) {
    const std::vector<GVariant*> children{Codec<Ts>::pack(fields)...};
    return g_variant_new_tuple(children.data(), children.size());
  }
  static std::tuple<Ts...> unpack([[maybe_unused]] GVariant* tuple) {
    [[maybe_unused]] gsize i = 0;
    return {Codec<Ts>::unpack(Variant(g_variant_get_child_value(tuple, i++)).get())...};
  }
};

/// The arguments of a call or a signal.
template <typename... Ts>
Variant pack(const Ts&... arguments) {
  return Variant(g_variant_ref_sink(Codec<std::tuple<Ts...>>::pack_fields(arguments...)));
}

/// The value as a `T`, or nothing when it is of another type. Arguments are a `std::tuple`.
template <typename T>
std::optional<T> unpack(GVariant* value) {
  if (Codec<T>::type() != g_variant_get_type_string(value)) return std::nullopt;
  return Codec<T>::unpack(value);
}

}  // namespace upgrader::common
