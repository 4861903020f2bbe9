#pragma once

#include <optional>
#include <string>

#include "idpatcher/messages.h"

namespace idpatcher {

struct Options {
  std::string path;
  /// Where to read BTF from, when not from the object.
  std::optional<std::string> btf_path;
  /// Leaves out the line that says the object has no ".BTF_ids" section or no symbol table.
  bool no_fail = false;
};

/// Patches one object in place. A failure leaves it byte for byte as it was, and so does success
/// on an object without ".BTF_ids" or a symbol table.
Result<> run(const Options& options);

}  // namespace idpatcher
