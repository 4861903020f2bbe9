#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vesk/base/result.h"
#include "vesk/i18n/tolkat/pluralforms/expression.h"

namespace vesk::i18n::tolkat {

/// The translations of one locale. It never changes, so any thread may read it.
class Catalog {
 public:
  /// A catalogue that translates nothing.
  Catalog() = default;

  /// A text that the catalogue lacks is returned as it is.
  std::string_view Gettext(std::string_view id) const;
  std::string_view NGettext(std::string_view id, std::string_view plural_id,
                            std::uint32_t count) const;

 private:
  friend Result<Catalog> ParseMO(std::string bytes);

  Result<> readInfo(std::string_view header);

  std::unique_ptr<const std::string> file_;
  /// Views of `file_`. The forms of a plural are separated by NULs.
  std::unordered_map<std::string_view, std::string_view> messages_;
  std::optional<pluralforms::Expression> pluralforms_;
};

/// Reads the bytes of a GNU message catalogue, of either byte order. Whatever they hold, time and
/// memory stay in proportion to their number.
Result<Catalog> ParseMO(std::string bytes);

}  // namespace vesk::i18n::tolkat
