#pragma once

#include <nlohmann/json_fwd.hpp>

#include "vesk/zfs/dataset.h"

namespace vesk::zfs {

/// A dataset as the state dump shows it: what is false, zero or empty is left out.
nlohmann::ordered_json ToJSON(const Dataset& dataset);

}  // namespace vesk::zfs
