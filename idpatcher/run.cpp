#include "idpatcher/run.h"

#include "idpatcher/steps.h"

namespace idpatcher {

Result<> run(const Options& options) {
  auto object = elf_collect(options.path);
  if (!object) return std::unexpected(object.error());
  // A kernel's build runs the tool on objects that have nothing to patch, so this is no failure.
  if (!object->ids || !object->symbols) {
    if (!options.no_fail) eprintf(kAlways, "FAILED to find needed sections\n");
    return {};
  }

  BtfIds ids;
  if (auto collected = symbols_collect(*object, ids); !collected) return collected;
  if (auto resolved = symbols_resolve(*object, options.btf_path, ids); !resolved) return resolved;
  return symbols_patch(*object, ids);
}

}  // namespace idpatcher
