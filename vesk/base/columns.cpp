#include "vesk/base/columns.h"

#include <algorithm>
#include <span>
#include <vector>

#include "vesk/base/text.h"
#include "vesk/base/utf8.h"

namespace vesk {
namespace {

struct Line {
  std::vector<std::string_view> pieces;  ///< The cells, then what follows the last tab.
  std::string aligned;
};

/// Appends the lines' cells from `column` on, one run of lines at a time.
void alignFrom(std::span<Line> lines, std::size_t column, std::size_t gap) {
  const auto has_cell = [column](const Line& line) { return column + 1 < line.pieces.size(); };
  for (auto first = lines.begin(); first != lines.end();) {
    first = std::find_if(first, lines.end(), has_cell);
    const std::span run(first, std::find_if_not(first, lines.end(), has_cell));
    std::size_t width = 0;
    for (const Line& line : run) width = std::max(width, CountCodePoints(line.pieces[column]));
    for (Line& line : run) {
      const auto cell = line.pieces[column];
      line.aligned.append(cell).append(width + gap - CountCodePoints(cell), ' ');
    }
    alignFrom(run, column + 1, gap);
    first += std::ssize(run);
  }
}

}  // namespace

std::string AlignColumns(std::string_view text, std::size_t gap) {
  std::vector<Line> lines;
  for (const auto line : Split(text, '\n')) lines.push_back({Split(line, '\t'), {}});
  alignFrom(lines, 0, gap);

  std::string out;
  for (const Line& line : lines) out.append(line.aligned).append(line.pieces.back()).append("\n");
  out.pop_back();
  return out;
}

}  // namespace vesk
