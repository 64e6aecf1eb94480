#pragma once
// The in-memory log table: row 0 holds the column names, rows 1..N the track points,
// column 0 the point numbers. Written only by the reader during a load.
//
// Texts live in one adopted file buffer (cells refer to the file text in place) or in
// an arena owned by the table; a cell is two 32-bit numbers, never a heap string.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textbuffer.h"

namespace ts {

class LogTable {
  public:
    static constexpr int kMinColumns = 10;
    static constexpr int kDefaultWidth = 80;
    static constexpr int kGrownWidth = 50;
    static constexpr int kRowHeight = 18;

    enum class Match { First, Last };
    enum class Case { Sensitive, Insensitive };

    LogTable();
    LogTable(LogTable&&) noexcept = default;
    LogTable& operator=(LogTable&&) noexcept = default;
    LogTable(const LogTable&) = delete;
    LogTable& operator=(const LogTable&) = delete;

    // The empty table: header row only, 10 columns, no text of an earlier file.
    void reset();

    int rowCount() const { return rows_; }
    int columnCount() const { return columns_; }
    void setRowCount(int rows);
    void setColumnCount(int columns);
    void addRow() { setRowCount(rows_ + 1); }
    // Drops the room kept for further columns; call once the header is complete.
    void compact();

    // Cells outside the table read as empty; writes outside it are dropped.
    std::string_view cell(int column, int row) const;
    void setCell(int column, int row, std::string_view text);
    // `text` must lie inside the buffer given to adoptBuffer; it is referred to, not copied.
    void setCellInBuffer(int column, int row, std::string_view text);
    // Takes ownership of the text that setCellInBuffer cells point into.
    void adoptBuffer(TextBuffer buffer);
    char* buffer() { return buffer_.data(); }
    size_t bufferSize() const { return buffer_.size(); }

    int fixedRows() const { return fixedRows_; }
    void setFixedRows(int n) { fixedRows_ = n; }
    int columnWidth(int column) const;
    void setColumnWidth(int column, int pixels);

    // Moves rows 1.. of `from` after the last row and numbers them in column 0 with their
    // new row numbers; `from` is left empty.
    void appendRows(LogTable& from);

    // Column whose row-0 text equals name, searched in [from, to] (to < 0: last column).
    int findColumn(std::string_view name, int from = 0, int to = -1, Match match = Match::First,
                   Case cs = Case::Sensitive) const;

  private:
    // Six bytes a cell: a long log has millions of them.
#pragma pack(push, 2)
    struct Cell {
        uint32_t offset = 0;
        uint16_t length = 0;  // top bit: text in the arena; kLongText: length stored before it
    };
#pragma pack(pop)
    static constexpr uint16_t kArenaBit = 0x8000u;
    static constexpr uint16_t kLongText = 0x7FFFu;
    static constexpr uint32_t kMaxOffset = 0x7FFFFFFFu;

    // Rows live in fixed blocks, so a growing table never moves what it holds.
    static constexpr int kBlockShift = 12;
    static constexpr int kBlockRows = 1 << kBlockShift;

    Cell* cellPtr(int column, int row);
    const Cell* cellPtr(int column, int row) const;
    void restride(int stride);

    std::vector<std::unique_ptr<Cell[]>> blocks_;  // kBlockRows * stride_ cells each
    int rows_ = 0;
    int columns_ = 0;
    int stride_ = 0;
    int fixedRows_ = 0;
    std::vector<int> widths_;
    std::string arena_;
    TextBuffer buffer_;
};

}  // namespace ts
