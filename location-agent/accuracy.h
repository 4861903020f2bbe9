#pragma once

#include <glibmm/ustring.h>

#include <cstdint>

namespace ag {

/// GeoClue's accuracy levels, coarsest first. Values between and above these can arrive too.
enum class Accuracy : std::uint32_t {
  kNone = 0,
  kCountry = 1,
  kCity = 4,
  kNeighborhood = 5,
  kStreet = 6,
  kExact = 8,
};

/// The translated sentence, in plain text, that tells what `app_name` would learn at `level`.
Glib::ustring accuracy_to_string(const Glib::ustring& app_name, Accuracy level);

}  // namespace ag
