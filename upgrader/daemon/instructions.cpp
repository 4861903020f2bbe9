#include "upgrader/daemon/instructions.h"

#include <json-glib/json-glib.h>

#include <algorithm>

#include "upgrader/common/error.h"
#include "upgrader/common/owned.h"

namespace upgrader::daemon {
namespace {

// The parser recurses at each bracket and has no limit of its own. Counting them all, even inside
// strings, is the one bound that does not depend on reading the text exactly as the parser does.
constexpr std::ptrdiff_t kMostBrackets = 16'384;

GType value_type(JsonNode* node) {
  return node != nullptr && JSON_NODE_HOLDS_VALUE(node) ? json_node_get_value_type(node)
                                                        : G_TYPE_INVALID;
}

/// The members of a JSON object, each read as the type that it should have.
class Members {
 public:
  explicit Members(JsonNode* object) : object_(json_node_get_object(object)) {}

  std::optional<std::string> optional_text(const char* name) const {
    JsonNode* node = member(name);
    if (value_type(node) != G_TYPE_STRING) return std::nullopt;
    return json_node_get_string(node);
  }

  std::string text(const char* name) const { return optional_text(name).value_or(""); }

  bool flag(const char* name) const {
    return value_type(member(name)) == G_TYPE_BOOLEAN && json_node_get_boolean(member(name)) != 0;
  }

  bool flag_or_number(const char* name) const {
    const GType type = value_type(member(name));
    const bool is_number = type == G_TYPE_INT64 || type == G_TYPE_DOUBLE;
    return is_number ? json_node_get_double(member(name)) != 0 : flag(name);
  }

  std::vector<std::string> texts(const char* name) const {
    std::vector<std::string> texts;
    for (JsonNode* node : elements(name)) {
      if (value_type(node) == G_TYPE_STRING) texts.emplace_back(json_node_get_string(node));
    }
    return texts;
  }

  /// One element that is no object discards the whole list.
  template <typename Record>
  std::vector<Record> records(const char* name, Record (*read)(const Members&)) const {
    std::vector<Record> records;
    for (JsonNode* node : elements(name)) {
      if (!JSON_NODE_HOLDS_OBJECT(node)) return {};
      records.push_back(read(Members(node)));
    }
    return records;
  }

 private:
  JsonNode* member(const char* name) const { return json_object_get_member(object_, name); }

  std::vector<JsonNode*> elements(const char* name) const {
    JsonNode* node = member(name);
    if (node == nullptr || !JSON_NODE_HOLDS_ARRAY(node)) return {};
    JsonArray* array = json_node_get_array(node);
    std::vector<JsonNode*> elements(json_array_get_length(array));
    for (guint i = 0; i < elements.size(); ++i) elements[i] = json_array_get_element(array, i);
    return elements;
  }

  JsonObject* object_;
};

FileCreateInstruction read_file_to_create(const Members& record) {
  return {record.text("destination"), record.optional_text("contents")};
}

AptRepository read_apt_repository(const Members& record) {
  return {record.text("fileName"), record.text("sourceLine")};
}

FlatpakRepository read_flatpak_repository(const Members& record) {
  return {record.text("name"), record.text("url")};
}

FlatpakPackage read_flatpak_package(const Members& record) {
  return {record.text("repo"), record.text("package")};
}

PostInstallFileCopyInstruction read_file_to_copy(const Members& record) {
  return {record.text("source"), record.text("destination"), record.flag("overwrite")};
}

UpgradeInstructions read_document(const Members& document) {
  return {
      .code = document.text("code"),
      .distro_codename = document.text("distroCodename"),
      .create_files = document.records("createFiles", read_file_to_create),
      .apt_repos = document.records("aptRepos", read_apt_repository),
      .apt_install = document.texts("aptInstall"),
      .blacklist_from_apt_install_recommends = document.texts("blacklistFromAptInstallRecommends"),
      .flatpak_repos = document.records("flatpakRepos", read_flatpak_repository),
      .flatpak_install = document.records("flatpakInstall", read_flatpak_package),
      .postinst_apt_remove = document.texts("postinstAptRemove"),
      .postinst_copy_files = document.records("postinstCopyFiles", read_file_to_copy),
      .restart_required = document.flag_or_number("restartRequired"),
  };
}

}  // namespace

UpgradeInstructions UpgradeInstructions::from_json_string(const std::string& text) {
  if (std::ranges::count(text, '[') + std::ranges::count(text, '{') > kMostBrackets) {
    throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT, "The upgrade instructions are too large");
  }
  const common::Object<JsonParser> parser(json_parser_new());
  common::checked(json_parser_load_from_data, parser.get(), text.c_str(), std::ssize(text));
  JsonNode* root = json_parser_get_root(parser.get());
  if (root == nullptr || !JSON_NODE_HOLDS_OBJECT(root)) {
    throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT,
                           "The upgrade instructions are not a JSON object");
  }
  return read_document(Members(root));
}

bool UpgradeInstructions::needs_codename_update(const std::string& current_codename) const {
  return !current_codename.empty() && !distro_codename.empty() &&
         distro_codename != current_codename;
}

bool UpgradeInstructions::has_flatpak_instructions() const {
  return !flatpak_repos.empty() || !flatpak_install.empty();
}

}  // namespace upgrader::daemon
