#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace idpatcher {

/// One name to resolve, and the slots that want it.
struct BtfId {
  std::string name;
  /// For a type, its identifier (0 while unresolved). For a set, how many identifiers it holds.
  uint64_t id = 0;
  std::vector<uint64_t> addresses;
};

/// The names wanted of one kind.
class BtfIdTable {
 public:
  /// The record of that name, made if it is new. `name` must outlive the table.
  BtfId& add(std::string_view name);

  /// Null when nobody wants the name.
  BtfId* find(std::string_view name);

  std::vector<const BtfId*> by_descending_name() const;

  /// Symbols collected, less names resolved. The scan skips the kind once it is 0.
  size_t pending = 0;

 private:
  std::unordered_map<std::string_view, BtfId> records_;
};

struct BtfIds {
  BtfIdTable structs, unions, typedefs, funcs, sets;
};

}  // namespace idpatcher
