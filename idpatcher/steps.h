#pragma once

#include <optional>
#include <string>

#include "idpatcher/btf_ids.h"
#include "idpatcher/object.h"

/// The three steps of a run, for an object that has both a symbol table and ".BTF_ids".
namespace idpatcher {

/// Records every slot and set that a "__BTF_ID__" symbol marks.
Result<> symbols_collect(const Object& object, BtfIds& ids);

/// Looks the names up in the BTF of `btf_path`, or else in the object's own.
Result<> symbols_resolve(const Object& object, const std::optional<std::string>& btf_path,
                         BtfIds& ids);

/// Fills the slots and sorts the sets in a copy of the section, and writes that copy only when
/// everything has fitted into it.
Result<> symbols_patch(Object& object, const BtfIds& ids);

}  // namespace idpatcher
