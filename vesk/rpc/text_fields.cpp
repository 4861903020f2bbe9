/*
 * Finds the text of a message by reflection, to refuse bad text in requests and repair it in
 * replies. Both directions go through textFields, so a new string field is covered without a
 * change here. Its limit is that of a dataset name unless kPaths lists it.
 */
#include "vesk/rpc/text_fields.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "vesk/base/utf8.h"
#include "vesk/i18n/messages.h"

namespace vesk::rpc {
namespace {

using google::protobuf::FieldDescriptor;

/// The protocol has neither repeated fields nor nested messages.
std::vector<const FieldDescriptor*> textFields(const google::protobuf::Message& message) {
  std::vector<const FieldDescriptor*> fields;
  message.GetReflection()->ListFields(message, &fields);
  // Fields of type bytes are dropped here too, so binary data is neither refused nor altered.
  std::erase_if(fields, [](auto* field) { return field->type() != FieldDescriptor::TYPE_STRING; });
  return fields;
}

/// Dataset names, or parts of one, but for these.
constexpr std::array<std::string_view, 3> kPaths = {"homepath", "home", "newHome"};

/// With its terminator, as ZFS counts.
constexpr std::size_t kMaxDatasetName = 256;

std::size_t longestFor(const FieldDescriptor& field) {
  const bool path = std::ranges::find(kPaths, field.name()) != kPaths.end();
  // Both constants count the terminator, which size() does not: a dataset name of 255 bytes
  // passes, one of 256 is refused.
  return path ? PATH_MAX - 1 : kMaxDatasetName - 1;
}

}  // namespace

Result<> CheckTextFields(const google::protobuf::Message& request) {
  for (const auto* field : textFields(request)) {
    const std::string text = request.GetReflection()->GetString(request, field);
    // NUL is valid UTF-8, so it needs a test of its own.
    if (text.contains('\0') || text != ToValidUtf8(text)) {
      return Fail("invalid character in %s: %q", field->name(), Excerpt(text));
    }
    if (const auto longest = longestFor(*field); text.size() > longest) {
      return Fail("%s is longer than a %s can be: %d bytes, where %d at most: %q", field->name(),
                  longest == kMaxDatasetName - 1 ? "dataset's name" : "path", text.size(), longest,
                  Excerpt(text));
    }
  }
  return {};
}

void RepairTextFields(google::protobuf::Message& reply) {
  const auto* reflection = reply.GetReflection();
  for (const auto* field : textFields(reply)) {
    std::string scratch;
    // The reference may point to scratch instead of into the message, so scratch must live until
    // the text has been used.
    const std::string& text = reflection->GetStringReference(reply, field, &scratch);
    reflection->SetString(&reply, field, ToValidUtf8(text));
  }
}

}  // namespace vesk::rpc
