#pragma once

#include <optional>
#include <string>

#include "idpatcher/messages.h"

namespace idpatcher {

struct Options {
  std::string path;
  /// Where to read BTF from, when not from the object.
  std::optional<std::string> btf_path;
  /// An object with nothing to patch is no failure.
  bool no_fail = false;
};

/// Patches one object in place. A failure leaves it byte for byte as it was.
Result<> run(const Options& options);

}  // namespace idpatcher
