#include "vesk/rpc/text_fields.h"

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
  std::erase_if(fields, [](auto* field) { return field->type() != FieldDescriptor::TYPE_STRING; });
  return fields;
}

}  // namespace

Result<> CheckTextFields(const google::protobuf::Message& request) {
  for (const auto* field : textFields(request)) {
    const std::string text = request.GetReflection()->GetString(request, field);
    if (text.contains('\0') || text != ToValidUtf8(text)) {
      return Fail("invalid character in %s: %q", field->name(), text);
    }
  }
  return {};
}

void RepairTextFields(google::protobuf::Message& reply) {
  const auto* reflection = reply.GetReflection();
  for (const auto* field : textFields(reply)) {
    std::string scratch;
    const std::string& text = reflection->GetStringReference(reply, field, &scratch);
    reflection->SetString(&reply, field, ToValidUtf8(text));
  }
}

}  // namespace vesk::rpc
