/*
 * Turns a change into words that each end in a NUL, and back. Both functions must keep the same
 * order of fields, and no field may contain a NUL itself.
 */
#include "testing/zfs-sim/change.h"

namespace zfs_sim {

std::string encode(const Change& change) {
  std::string bytes;
  const auto put = [&](std::string_view word) { bytes.append(word).push_back('\0'); };
  put(std::to_string(static_cast<int>(change.kind)));
  put(change.name);
  put(change.text);
  put(std::to_string(change.number));
  // The count tells decode where this change ends and the next begins.
  put(std::to_string(change.properties.size()));
  for (const auto& [property, value] : change.properties) {
    put(property);
    put(value);
  }
  return bytes;
}

Change decode(std::string_view& bytes) {
  const auto take = [&] {
    std::string word(bytes.substr(0, bytes.find('\0')));
    bytes.remove_prefix(word.size() + 1);
    return word;
  };
  // Initializers in braces are evaluated from left to right, so each take reads its own field.
  Change change{.kind = static_cast<Change::Kind>(std::stoi(take())),
                .name = take(),
                .text = take(),
                .number = std::stoll(take())};
  for (auto count = std::stoi(take()); count > 0; --count) {
    // Taken in a statement of its own, because the order in which a call's arguments are evaluated
    // is not fixed.
    auto property = take();
    change.properties.emplace(std::move(property), take());
  }
  return change;
}

}  // namespace zfs_sim
