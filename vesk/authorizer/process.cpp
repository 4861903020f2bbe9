#include "vesk/authorizer/process.h"

#include "vesk/base/file.h"
#include "vesk/base/text.h"
#include "vesk/i18n/messages.h"

namespace vesk::authorizer {

Result<std::uint64_t> getStartTimeFromReader(int stat) {
  // The start time is field 22, and the fields after the name begin with the third.
  constexpr std::size_t kStartTime = 22 - 3;

  // The process chooses its own name, which may hold brackets and blanks.
  const std::string record = VESK_TRY(ReadAll(stat));
  const auto name_end = record.rfind(')');
  if (name_end == std::string::npos) return Fail("parsing error: missing )");
  if (name_end + 1 == record.size()) return Fail("parsing error: ) at the end");

  const auto fields = Split(std::string_view(record).substr(name_end + 2), ' ');
  if (fields.size() <= kStartTime) return Fail("parsing error: less fields than required");
  return Wrap(ParseInteger<std::uint64_t>(fields[kStartTime]), "parsing error: %v");
}

}  // namespace vesk::authorizer
