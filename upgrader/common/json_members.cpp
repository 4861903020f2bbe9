#include "upgrader/common/json_members.h"

#include "upgrader/common/error.h"
#include "upgrader/common/json_nesting.h"

namespace upgrader::common {
namespace {

/// Deeper than any document that the two programs exchange, and shallow enough for the indented
/// text that the application passes on, whose indentation grows with the square of the depth: a
/// thousand levels take 2 MB of it.
constexpr std::size_t kDeepestNesting = 1'000;

GType value_type(JsonNode* node) {
  return node != nullptr && JSON_NODE_HOLDS_VALUE(node) ? json_node_get_value_type(node)
                                                        : G_TYPE_INVALID;
}

}  // namespace

std::optional<JsonMembers> JsonMembers::parse(const std::string& text) {
  // The parser itself recurses without a limit, and would run out of stack.
  if (json_nesting(text) > kDeepestNesting) {
    throw io_error(G_IO_ERROR_INVALID_ARGUMENT, "The JSON document is nested too deeply");
  }
  const Object<JsonParser> parser(json_parser_new());
  checked(json_parser_load_from_data, parser.get(), text.c_str(), std::ssize(text));
  return of(json_parser_get_root(parser.get()));
}

std::optional<std::string> JsonMembers::optional_text(const char* name) const {
  JsonNode* node = member(name);
  if (value_type(node) != G_TYPE_STRING) return std::nullopt;
  return json_node_get_string(node);
}

bool JsonMembers::flag(const char* name) const {
  return value_type(member(name)) == G_TYPE_BOOLEAN && json_node_get_boolean(member(name)) != 0;
}

bool JsonMembers::flag_or_number(const char* name) const {
  const GType type = value_type(member(name));
  const bool is_number = type == G_TYPE_INT64 || type == G_TYPE_DOUBLE;
  return is_number ? json_node_get_double(member(name)) != 0 : flag(name);
}

std::optional<JsonMembers> JsonMembers::object(const char* name) const { return of(member(name)); }

std::vector<std::string> JsonMembers::texts(const char* name) const {
  std::vector<std::string> texts;
  for (JsonNode* node : elements(name)) {
    if (value_type(node) == G_TYPE_STRING) texts.emplace_back(json_node_get_string(node));
  }
  return texts;
}

std::string JsonMembers::to_json() const {
  return take_string(json_to_string(node_.get(), /*pretty=*/TRUE));
}

std::optional<JsonMembers> JsonMembers::of(JsonNode* node) {
  if (node == nullptr || !JSON_NODE_HOLDS_OBJECT(node)) return std::nullopt;
  return JsonMembers(node);
}

JsonNode* JsonMembers::member(const char* name) const {
  return json_object_get_member(json_node_get_object(node_.get()), name);
}

std::vector<JsonNode*> JsonMembers::elements(const char* name) const {
  JsonNode* node = member(name);
  if (node == nullptr || !JSON_NODE_HOLDS_ARRAY(node)) return {};
  JsonArray* array = json_node_get_array(node);
  std::vector<JsonNode*> elements(json_array_get_length(array));
  for (guint i = 0; i < elements.size(); ++i) elements[i] = json_array_get_element(array, i);
  return elements;
}

}  // namespace upgrader::common
