/*
 * Keeps one record for each name, so that repeated requests for a name share it. The map's nodes
 * do not move when it grows, so references and pointers handed out stay valid as more names are
 * added.
 */
#include "idpatcher/btf_ids.h"

#include <algorithm>

#include "idpatcher/messages.h"

namespace idpatcher {

BtfId& BtfIdTable::add(std::string_view name) {
  const auto [record, is_new] = records_.try_emplace(name, std::string(name));
  if (is_new) eprintf(kProgress, "adding symbol %s\n", record->second.name.c_str());
  return record->second;
}

BtfId* BtfIdTable::find(std::string_view name) {
  const auto record = records_.find(name);
  return record == records_.end() ? nullptr : &record->second;
}

std::vector<const BtfId*> BtfIdTable::by_descending_name() const {
  std::vector<const BtfId*> sorted;
  sorted.reserve(records_.size());
  for (const auto& [name, record] : records_) sorted.push_back(&record);
  // Compares whole names, greatest first: "b" comes before "ab", and "ab" before "a".
  std::ranges::sort(sorted, std::greater{}, &BtfId::name);
  return sorted;
}

}  // namespace idpatcher
