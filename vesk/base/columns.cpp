#include "vesk/base/columns.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "vesk/base/text.h"
#include "vesk/base/utf8.h"

namespace vesk {
namespace {

std::string_view afterFirstLine(std::string_view text) {
  return text.substr(std::min(Before(text, '\n').size() + 1, text.size()));
}

/// The first line's cell in that column, if it has one.
std::optional<std::string_view> cellAt(std::string_view text, std::size_t column) {
  for (auto rest = Before(text, '\n'); rest.contains('\t'); --column) {
    const auto cell = Before(rest, '\t');
    if (column == 0) return cell;
    rest.remove_prefix(cell.size() + 1);
  }
  return std::nullopt;
}

/// Of the widest cell in the run that begins with the first line.
std::size_t runWidth(std::string_view text, std::size_t column) {
  std::size_t width = 0;
  for (; const auto cell = cellAt(text, column); text = afterFirstLine(text)) {
    width = std::max(width, CountCodePoints(*cell));
  }
  return width;
}

}  // namespace

std::string AlignColumns(std::string_view text, std::size_t gap) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  std::vector<std::size_t> widths;  // Of the runs that the previous line is in.
  for (; !text.empty(); text = afterFirstLine(text)) {
    std::size_t column = 0;
    auto rest = text.substr(0, text.size() - afterFirstLine(text).size());
    for (; rest.contains('\t'); ++column) {
      if (column == widths.size()) widths.push_back(runWidth(text, column));
      const auto cell = Before(rest, '\t');
      out.append(cell).append(widths[column] + gap - CountCodePoints(cell), ' ');
      rest.remove_prefix(cell.size() + 1);
    }
    widths.resize(column);
    out.append(rest);
  }
  return out;
}

}  // namespace vesk
