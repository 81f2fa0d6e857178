#include "reader/piece_canvas.h"

#include <algorithm>
#include <string_view>

#include "pc/ansi_console.h"

namespace viewer::reader {
namespace {

std::uint8_t cells[canvas_cells * 2];
pc::AnsiCanvas canvas;

struct Layout {
  PieceKind kind = PieceKind::text;
  int binary_width = narrowest_canvas;  // a binary row's cells in the file
  int binary_rows = 0;                  // binary rows laid down so far
  bool cut = false;
};
Layout layout;

constexpr std::uint8_t line_feed = '\n';
constexpr std::uint8_t carriage_return = '\r';
constexpr std::uint8_t cut_notice_attribute = 0x4F;
constexpr std::string_view cut_notice =
    " The rest of this piece lies past the rows the viewer holds. ";

std::uint8_t* cell_at(int row, int column) {
  return cells + (static_cast<std::size_t>(row) * static_cast<std::size_t>(canvas.columns) +
                  static_cast<std::size_t>(column)) *
                     2;
}

// The notice takes the canvas's last row, so that the reader sees why the
// piece stops there.
void mark_cut() {
  layout.cut = true;
  const int row = canvas.rows - 1;
  for (int column = 0; column < canvas.columns; ++column) {
    std::uint8_t* cell = cell_at(row, column);
    const std::size_t at = static_cast<std::size_t>(column);
    cell[0] = at < cut_notice.size() ? static_cast<std::uint8_t>(cut_notice[at]) : ' ';
    cell[1] = cut_notice_attribute;
  }
}

void write_text(std::span<const std::uint8_t> bytes) {
  pc::ansi_canvas_write(canvas, bytes);
}

// Each line goes on at the start of the next row, as a DOS text line is
// read and written with its CR LF, whether the file ends it so or with a
// line feed alone.
void draw_text(std::span<const std::uint8_t> content, std::size_t from, std::size_t to) {
  static constexpr std::uint8_t return_byte[] = {carriage_return};
  std::size_t start = from;
  for (std::size_t at = from; at < to && !canvas.overflowed; ++at) {
    if (content[at] != line_feed)
      continue;
    const bool lone = at == 0 || content[at - 1] != carriage_return;
    write_text(content.subspan(start, at - start));
    if (lone)
      write_text(return_byte);
    start = at;
  }
  if (!canvas.overflowed)
    write_text(content.subspan(start, to - start));
  if (canvas.overflowed)
    mark_cut();
}

// Binary text is the text buffer's own bytes: character, attribute, cell
// after cell, binary_width cells a row.
void draw_binary(std::span<const std::uint8_t> content, std::size_t from, std::size_t to) {
  const auto row_bytes = static_cast<std::size_t>(layout.binary_width) * 2;
  for (std::size_t at = from - from % 2; at < to && at + 1 < content.size(); at += 2) {
    const auto row = static_cast<int>(at / row_bytes);
    const auto column = static_cast<int>(at % row_bytes / 2);
    if (row >= canvas.rows - 1) {
      mark_cut();
      return;
    }
    if (column < canvas.columns) {
      std::uint8_t* cell = cell_at(row, column);
      cell[0] = content[at];
      cell[1] = content[at + 1];
    }
    layout.binary_rows = std::max(layout.binary_rows, row + 1);
  }
}

}  // namespace

void canvas_start(PieceKind kind, int width) {
  const int wanted = width > 0 ? width : narrowest_canvas;
  layout = Layout{.kind = kind, .binary_width = wanted};
  canvas.cells = cells;
  canvas.columns = std::clamp(wanted, narrowest_canvas, widest_canvas);
  canvas.rows = static_cast<int>(canvas_cells / static_cast<std::size_t>(canvas.columns));
  pc::ansi_canvas_reset(canvas);
}

void canvas_draw(std::span<const std::uint8_t> content, std::size_t from, std::size_t to) {
  if (layout.cut || from >= to)
    return;
  if (layout.kind == PieceKind::text)
    draw_text(content, from, to);
  else
    draw_binary(content, from, to);
}

int canvas_columns() {
  return canvas.columns;
}

int canvas_rows_used() {
  if (layout.cut)
    return canvas.rows;
  const int rows = layout.kind == PieceKind::text ? canvas.rows_reached : layout.binary_rows;
  return std::max(rows, 1);
}

bool canvas_cut() {
  return layout.cut;
}

const std::uint8_t* canvas_cell(int row, int column) {
  return cell_at(row, column);
}

}  // namespace viewer::reader
