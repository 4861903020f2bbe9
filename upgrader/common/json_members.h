#pragma once

#include <json-glib/json-glib.h>

#include <optional>
#include <string>
#include <vector>

#include "upgrader/common/owned.h"

namespace upgrader::common {

/// The members of a JSON object, each read as the type that it should have. One that is absent or
/// of another type reads as empty, or false.
class JsonMembers {
 public:
  /// Throws when the text is not JSON, or nests too deeply. Gives nothing when it holds no value,
  /// or one of another kind.
  static std::optional<JsonMembers> parse(const std::string& text);

  std::optional<std::string> optional_text(const char* name) const;
  std::string text(const char* name) const { return optional_text(name).value_or(""); }
  bool flag(const char* name) const;
  /// As `flag`, but a number other than zero is true too.
  bool flag_or_number(const char* name) const;
  std::optional<JsonMembers> object(const char* name) const;

  /// An element that is no string is skipped.
  std::vector<std::string> texts(const char* name) const;

  /// One element that is no object discards the whole list.
  template <typename Record>
  std::vector<Record> records(const char* name, Record (*read)(const JsonMembers&)) const {
    std::vector<Record> records;
    for (JsonNode* node : elements(name)) {
      const auto members = of(node);
      if (!members) return {};
      records.push_back(read(*members));
    }
    return records;
  }

  /// The whole object as indented JSON text.
  std::string to_json() const;

 private:
  explicit JsonMembers(JsonNode* node) : node_(json_node_ref(node)) {}
  static std::optional<JsonMembers> of(JsonNode* node);
  JsonNode* member(const char* name) const;
  std::vector<JsonNode*> elements(const char* name) const;

  Owned<JsonNode, json_node_unref> node_;
};

}  // namespace upgrader::common
