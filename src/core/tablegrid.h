#pragma once
// The in-memory form of every database table: a grid of text cells whose
// rows 0-6 describe the table and whose rows from 7 on are its records.
//
//   row 0  column 0: "F", the changed mark ("U"/"x"), four "x", table name
//          data columns: "xxxxxx" marks a deleted column
//   row 1  type letters ("T" text, "N" number, "D" date, "x" deleted)
//   row 2  width in characters; 0 = neither saved nor shown
//   rows 3-5  three header lines (row 5 is the main title)
//   row 6  a work value per column (sort levels of the select table)
//   rows 7+   column 0 the row kind ("Dxxxxx" live, "xxxxxx" free),
//             column 1 the record number (= the row index it was made at)
//
// A table grid is never shown; it keeps the properties of the grid control
// that the select table copies (row heights, column display widths and
// alignment) so that a copy looks the same on screen. Cells are code page
// 1252 bytes. Row and column numbers are 32-bit.
//
// All cell texts of a grid lie in one text buffer, a row's cells one after
// another in column order. A row is where its text starts (32 bits) and,
// per cell, where the cell ends counted from the row's start (16 bits): 2
// bytes a cell, where an offset and a length took 8 and a std::string 32
// before its text. A row of more than 64 KB of text keeps its cell ends in
// 32 bits apart ("wide"). The buffer is neither zeroed nor kept tidy: a
// change that leaves the row's length and its other cells where they are is
// made in place, any other writes the row anew at the end, and the bytes no
// row covers any more are dropped by a compaction once they are most of the
// buffer. A grid holds at most 2 GB of text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

// The text of one cell as a grid hands it out: a view of the grid's bytes,
// valid until the next change of that grid. It reads as a std::string_view
// and turns into a std::string wherever one is wanted (a copy, which stays
// valid), so text joined with "+" or passed on as a std::string copies it.
class CellText : public std::string_view {
 public:
  constexpr CellText() = default;
  constexpr explicit CellText(std::string_view v) : std::string_view(v) {}
  operator std::string() const { return std::string(data(), size()); }
  std::string str() const { return std::string(data(), size()); }
  // A part of the text, itself cell text (joins and converts as the whole).
  CellText substr(size_type pos = 0, size_type n = npos) const { return CellText(std::string_view::substr(pos, n)); }
};

inline std::string operator+(const std::string& a, CellText b) {
  std::string out;
  out.reserve(a.size() + b.size());
  return out.append(a).append(b);
}
inline std::string operator+(std::string&& a, CellText b) { return std::move(a.append(b)); }
inline std::string operator+(CellText a, const std::string& b) {
  std::string out;
  out.reserve(a.size() + b.size());
  return out.append(a).append(b);
}
inline std::string operator+(CellText a, CellText b) {
  std::string out;
  out.reserve(a.size() + b.size());
  return out.append(a).append(b);
}
inline std::string operator+(const char* a, CellText b) { return std::string(a).append(b); }
inline std::string operator+(CellText a, const char* b) { return a.str().append(b); }
inline std::string operator+(char a, CellText b) { return std::string(1, a).append(b); }
inline std::string operator+(CellText a, char b) { return a.str() + b; }

enum class ColAlign { LeftTop, RightTop };

class TableGrid {
 public:
  TableGrid();

  int32_t Rows() const { return static_cast<int32_t>(rowHeight_.size()); }
  int32_t Cols() const { return cols_; }
  // Growing adds empty shown rows / empty columns at the end; shrinking cuts.
  void SetRows(int32_t n);
  void SetCols(int32_t n);

  // Cell text; row and column must exist. The view is valid until the next
  // change of this grid: a caller that changes the grid while it still needs
  // the text keeps a std::string copy.
  CellText Text(int32_t row, int32_t col) const {
    const Store& st = *store_;
    const uint32_t at = st.rowAt[static_cast<size_t>(row)];
    if (at & kWideRow) [[unlikely]]
      return WideText(row, col);
    const uint16_t* e = st.ends.data() + Index(row, 0);
    const uint32_t b = col ? e[col - 1] : 0;
    return CellText(std::string_view(st.text.p + at + b, e[col] - b));
  }
  // The text may be a view of a cell of this grid.
  void SetText(int32_t row, int32_t col, std::string_view text);

  // At least this many bytes from the start of any cell's text may be read
  // (past its end they are the grid's own), so a scan can take a short text
  // in one block: the text buffer always keeps this many bytes past its
  // used part.
  static constexpr size_t kTextReadAhead = 16;

  // Whole rows, for loops over whole records. Rows set from a vector are cut
  // or padded with empty cells to the columns.
  std::vector<std::string> RowTexts(int32_t row) const;
  void SetRow(int32_t row, std::vector<std::string> cells);
  // Empties every cell of a row.
  void ClearRow(int32_t row);
  // Copies a row of another grid (or this one) over a row of this grid.
  void CopyRow(int32_t row, const TableGrid& src, int32_t srcRow);
  // Exchanges the cells (not the heights) of two rows.
  void SwapRowCells(int32_t a, int32_t b);
  // Rows first .. first+order.size()-1 become the rows order[i] were, cells
  // and heights; order is a permutation of those rows.
  void ReorderRows(int32_t first, const std::vector<int32_t>& order);

  // Twips; 0 hides the row / column.
  int32_t& RowHeight(int32_t row) {
    Touch();
    return rowHeight_[row];
  }
  int32_t RowHeight(int32_t row) const { return rowHeight_[row]; }
  int32_t& ColWidth(int32_t col) { return colWidth_[col]; }
  int32_t ColWidth(int32_t col) const { return colWidth_[col]; }
  ColAlign& ColAlignment(int32_t col) { return colAlign_[col]; }
  ColAlign ColAlignment(int32_t col) const { return colAlign_[col]; }

  int32_t FixedRows = 0;
  int32_t FixedCols = 0;
  double FontSize = 9;  // points; display widths derive from it
  int32_t Row = 0, Col = 0;        // the current cell
  int32_t TopRow = 0, LeftCol = 0; // the first row and column in view

  // Inserts an empty shown row before `at` (at == Rows() appends).
  void InsertRowAt(int32_t at);
  // Appends a row made elsewhere (cut or padded to the columns).
  void AppendRow(std::vector<std::string> cells, int32_t height);
  // Appends a row of `count` texts (cut or padded to the columns): a loader
  // hands over views of the bytes it read, copied straight into the grid.
  // The texts may be views of this grid's cells.
  void AppendRowTexts(const std::string_view* texts, int32_t count, int32_t height);
  // The same for texts that are mostly parts of one line (a row's texts
  // are laid one after another in any case, so the line's other bytes are
  // not kept; the line is kept in the call for its callers).
  void AppendRowOfLine(std::string_view line, const std::string_view* texts, int32_t count, int32_t height);
  // Appends a copy of a row of another grid (cut or padded to the columns).
  void AppendRowFrom(const TableGrid& src, int32_t srcRow, int32_t height);
  // The cells of every row of another grid: this grid gets its row count,
  // keeps its columns (the cells are cut or padded to them) and the heights
  // of the rows it had; rows it gains have the default height. Of the same
  // width, the texts are copied as one block.
  void CopyCells(const TableGrid& src);
  // Moves column `from` to position `to`, shifting the columns between.
  void MoveColumn(int32_t from, int32_t to);
  // Reserves room for a number of rows (a loader that knows its line count),
  // for as many columns as the grid has then or is given later, and for so
  // many bytes of text.
  void ReserveRows(int32_t n);
  void ReserveText(size_t bytes);

  static constexpr int32_t kDefaultRowHeight = 240;

  // --- text read straight into the grid (a table load) ----------------------
  // A loader that reads a file can leave the bytes where they land and make
  // cells of them, instead of copying every line into the grid:
  //   TextRoom(n)    room for n bytes past the used text, written through the
  //                  pointer; a second call keeps what the first room got (as
  //                  a realloc does) but may move it
  //   TakeText(n)    the first n bytes of the room become taken; gives the
  //                  offset of the first. Taken bytes stay put until
  //                  ReleaseTakenText
  //   TakenText(off) the taken bytes at an offset, writable; valid until the
  //                  next change of the grid
  //   AppendRowOfSpans  a row of cells that are spans of taken bytes (copied
  //                  into the grid's text, one after another: the bytes
  //                  between them, the separators of a file, are not kept)
  //   ReleaseTakenText  the taken bytes are given back, and the room past
  //                  the grid's text but for a little
  // The taken bytes are a buffer of their own beside the grid's text, which
  // cells never point into.
  struct TextSpan {
    uint32_t off;
    uint32_t len;
  };
  char* TextRoom(size_t bytes) {
    if (taken_.used + bytes + kTextReadAhead > taken_.cap) GrowTaken(bytes);
    return taken_.p + taken_.used;
  }
  uint32_t TakeText(size_t bytes) {
    const auto off = static_cast<uint32_t>(taken_.used);
    taken_.used += bytes;
    ShapeChanged();
    return off;
  }
  char* TakenText(size_t off) {
    ShapeChanged();
    return taken_.p + off;
  }
  // The spans (cut or padded to the columns) must lie in taken bytes and
  // not overlap any other cell; an empty span may be {0, 0}.
  void AppendRowOfSpans(const TextSpan* cells, int32_t count, int32_t height);
  void ReleaseTakenText();

  // --- a row written straight into the grid (a table load) -----------------
  // A loader that knows a bound on a row's text writes its values and their
  // ends in one pass where they stay, with no list of spans between:
  //   BeginRow(most)  room for a row appended at the end, of at most `most`
  //                   bytes of text (at most kMostRowBytes): where its text
  //                   goes (writable `most` bytes and kTextReadAhead more)
  //                   and its Cols() cell ends, counted from the row's
  //                   start, not decreasing, none past `most`
  //   EndRow(height)  the row is made of what was written (its last end is
  //                   its length)
  // Nothing else may change the grid between the two, and the pointers are
  // good only until EndRow. The row's bytes count as copied out of the
  // taken bytes (the room made for the rest of a load leaves them out).
  static constexpr size_t kMostRowBytes = 0xFFFF;
  struct RowRoom {
    char* text;
    uint16_t* ends;
  };
  RowRoom BeginRow(size_t most);
  void EndRow(int32_t height);

  // Changes whenever a cell, a row height or the shape may have changed
  // (every non-const access counts); unique across all grids of the run, so
  // an index built over a grid knows when it is stale.
  uint64_t Stamp() const { return stamp_; }

  // The record rows whose cells changed since the last TakeChangedRows, for
  // a save that writes only their lines again: nullptr when more changed
  // than single rows (the shape, the order of the rows, many rows, a whole
  // table taken over), or when the grid is a copy or was assigned. Rows may
  // repeat; header rows are among them too.
  const std::vector<int32_t>* ChangedRows() const { return rowLog_.all ? nullptr : &rowLog_.rows; }
  // Starts the record again: no row changed from now on.
  void TakeChangedRows() {
    rowLog_.rows.clear();
    rowLog_.all = false;
  }

  // Change marks (MarkTableChanged) are numbered through the run: the number
  // of this grid's last one (0 for none), and of the last one made on any
  // grid. A save tells by them which marks came after a given moment.
  uint64_t ChangeMarkNumber() const { return changeMark_; }
  static uint64_t ChangeMarksMade() { return changeMarkCounter_; }
  void NoteChangeMark() { changeMark_ = ++changeMarkCounter_; }

 private:
  // A row's place in rowAt with this bit set names an entry of the wide
  // rows; text offsets stay below it.
  static constexpr uint32_t kWideRow = 0x80000000u;
  static constexpr size_t kMostText = kWideRow - 1;  // bytes of text a grid holds at most
  static constexpr uint32_t kMostNarrow = kMostRowBytes;  // bytes of text a row with 16-bit ends holds at most
  // The text buffer: malloc'd and grown by realloc, which moves a big one
  // by remapping its pages; its bytes past `used` are never set. With no
  // room of its own it points at a block of kTextReadAhead zero bytes.
  struct TextBuffer {
    char* p;
    size_t cap = 0;   // 0: p is the shared empty block
    size_t used = 0;  // bytes handed out to rows
    size_t live = 0;  // bytes the rows cover
    TextBuffer();
    ~TextBuffer();
    TextBuffer(const TextBuffer& o);
    TextBuffer(TextBuffer&& o) noexcept;
    TextBuffer& operator=(TextBuffer o) noexcept;
    void Swap(TextBuffer& o) noexcept;
    // Most of the used bytes are covered by no row: worth a compaction
    // rather than growing (or copying) past them.
    bool MostlyDropped() const {
      const size_t dropped = used - live;
      return dropped >= 4096 && dropped >= used / 2;
    }
  };
  // A row of more than kMostNarrow bytes: its start and its cells' ends.
  struct WideRow {
    uint32_t at = 0;
    std::vector<uint32_t> ends;
  };
  // The bytes a loader takes (TextRoom): its own buffer, given back by
  // ReleaseTakenText. A copy of a grid takes none of them over.
  struct Taken {
    char* p = nullptr;
    size_t cap = 0;
    size_t used = 0;
    size_t copied = 0;  // bytes AppendRowOfSpans copied out of it so far
    Taken() = default;
    ~Taken() { std::free(p); }
    Taken(const Taken&) {}
    Taken(Taken&& o) noexcept { Swap(o); }
    Taken& operator=(const Taken&) {
      Taken().Swap(*this);
      return *this;
    }
    Taken& operator=(Taken&& o) noexcept {
      Taken().Swap(*this);
      Swap(o);
      return *this;
    }
    void Swap(Taken& o) noexcept {
      std::swap(p, o.p);
      std::swap(cap, o.cap);
      std::swap(used, o.used);
      std::swap(copied, o.copied);
    }
  };
  // A row's cell ends as 32-bit numbers, on the stack for up to 64 columns.
  class Ends;
  size_t Index(int32_t row, int32_t col) const {
    return static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col);
  }
  CellText WideText(int32_t row, int32_t col) const;
  // A row's start in the text buffer and its length.
  uint32_t RowAt(int32_t row) const;
  uint32_t RowLength(int32_t row) const;
  // Reads a row's cell ends (Cols() of them) into e; gives its start.
  uint32_t GetEnds(int32_t row, uint32_t* e) const;
  // Sets a row's start and cell ends (Cols() of them), wide or not as its
  // length asks.
  void SetLayout(int32_t row, uint32_t at, const uint32_t* e);
  // Frees the wide entry of a row (if it has one) and makes it an empty
  // narrow row; its bytes are not dropped here.
  void MakeNarrowEmpty(int32_t row);
  // Writes the texts (cut or padded to the columns) one after another past
  // the used bytes, as the text of a row: an existing one (its old bytes
  // dropped) or, with row == Rows(), one appended. The texts may be views
  // of this grid's text.
  void WriteRow(int32_t row, const std::string_view* texts, int32_t count);
  // AppendRowOfSpans of a row of many columns or a long text.
  void AppendWideRowOfSpans(const TextSpan* cells, int32_t n, int32_t height);
  // Lays every row's text one after another from `to` on, taking it from
  // `from`, and points the rows at their new places; returns the bytes laid.
  size_t PackRows(const char* from, char* to);
  // Room for `more` bytes past the used ones and the read-ahead after
  // them; may compact, which moves every row's text.
  void MakeRoom(size_t more);
  void Compact(size_t more);
  void GrowTaken(size_t more);
  // Sets the buffer's room to exactly `cap` bytes, keeping the used ones.
  void Resize(size_t cap);
  bool Inside(std::string_view v) const {
    const auto a = reinterpret_cast<std::uintptr_t>(v.data());
    const auto b = reinterpret_cast<std::uintptr_t>(store_->text.p);
    return !v.empty() && a >= b && a < b + store_->text.used;
  }

  void Touch() { stamp_ = ++stampCounter_; }
  // The rows changed since TakeChangedRows. A grid made, copied or assigned
  // knows nothing of what its rows were: all of them count as changed.
  struct RowLog {
    static constexpr size_t kMostRows = 256;  // past this, a save writes every row anyway
    std::vector<int32_t> rows;
    bool all = true;
    RowLog() = default;
    RowLog(const RowLog&) {}
    RowLog(RowLog&&) noexcept {}
    RowLog& operator=(const RowLog&) {
      Lose();
      return *this;
    }
    RowLog& operator=(RowLog&&) noexcept {
      Lose();
      return *this;
    }
    void Lose() {
      all = true;
      std::vector<int32_t>().swap(rows);
    }
    void Note(int32_t row) {
      if (all || (!rows.empty() && rows.back() == row)) return;
      if (rows.size() >= kMostRows)
        Lose();
      else
        rows.push_back(row);
    }
  };
  void RowChanged(int32_t row) { rowLog_.Note(row); }
  void ShapeChanged() { rowLog_.Lose(); }
  RowLog rowLog_;
  static inline uint64_t stampCounter_ = 0;
  static inline uint64_t changeMarkCounter_ = 0;
  uint64_t stamp_ = 0;
  uint64_t changeMark_ = 0;
  int32_t cols_ = 0;
  int32_t reservedRows_ = 0;  // rows asked for by ReserveRows
  uint32_t rowRoom_ = 0;      // the bytes BeginRow made room for
  // The cells and their texts. A copy of a grid (CopyCells, a copy made or
  // assigned) shares them with the grid it copies until either changes
  // them: the select table holds the whole grave table again, mostly as it
  // is, and a second copy of its megabytes would be made for nothing. Every
  // change goes through Own(), which makes them this grid's own first.
  struct Store {
    TextBuffer text;
    std::vector<uint32_t> rowAt;  // per row: its text's start, or kWideRow | its entry in wide
    std::vector<uint16_t> ends;   // row by row, Cols() a row: each cell's end from the row's start
    std::vector<WideRow> wide;    // entries of rows past kMostNarrow bytes
    std::vector<uint32_t> freeWide;  // entries of wide no row uses
  };
  // Shares like a std::shared_ptr; a grid made or moved from starts on the
  // one empty store of the program (shared, so its first change makes it
  // its own).
  class StoreRef {
   public:
    StoreRef() : p_(Empty()) {}
    StoreRef(const StoreRef&) = default;
    StoreRef& operator=(const StoreRef&) = default;
    StoreRef(StoreRef&& o) noexcept : p_(std::move(o.p_)) { o.p_ = Empty(); }
    StoreRef& operator=(StoreRef&& o) noexcept {
      if (this != &o) {
        p_ = std::move(o.p_);
        o.p_ = Empty();
      }
      return *this;
    }
    Store* operator->() const { return p_.get(); }
    Store& operator*() const { return *p_; }
    bool Shared() const { return p_.use_count() > 1; }
    void Reset(std::shared_ptr<Store> p) { p_ = std::move(p); }

   private:
    static const std::shared_ptr<Store>& Empty();
    std::shared_ptr<Store> p_;
  };
  StoreRef store_;
  Store& Own() {
    if (store_.Shared()) Unshare();
    return *store_;
  }
  void Unshare();
  Taken taken_;
  std::vector<int32_t> rowHeight_;
  std::vector<int32_t> colWidth_;
  std::vector<ColAlign> colAlign_;
};

// First record row and the number of saved data columns a table keeps
// through its files.
constexpr int32_t kFirstRecordRow = 7;
constexpr int32_t kMaxTableColumns = 30;

// --- the pool of table grids ----------------------------------------------
// The grid of the given table name (any case), or nullptr. Remembers a free
// member (one whose table name is empty) in FreeTableGrid on the way.
TableGrid* FindTableGrid(const std::string& tableName);
// An empty grid for the name: that table's member, else a free member, else
// a new one. Eight rows (one free record row), one data column "C2", marked
// changed. References stay valid for the rest of the run.
TableGrid& NewTableGrid(const std::string& tableName);
// The two halves of NewTableGrid, for a loader that builds the new table
// aside and moves it into its member at the end (the old table stays whole
// while window events run during the load): the member for a name, not
// reset; and the reset of any grid to an empty table of that name.
TableGrid& TableGridMember(const std::string& tableName);
void ResetTableGrid(TableGrid& g, const std::string& tableName);

// --- header rows ------------------------------------------------------------
std::string GetTableName(const TableGrid& g);  // "" for a grid without cells
std::string GetRowKind(const TableGrid& g, int32_t row);
void SetRowKind(TableGrid& g, int32_t row, const std::string& kind);
bool IsTableChanged(const TableGrid& g);
void MarkTableChanged(TableGrid& g);
void MarkTableSaved(TableGrid& g);
std::string GetColType(const TableGrid& g, int32_t col);
void SetColType(TableGrid& g, int32_t col, const std::string& type);
int32_t GetColWidth(const TableGrid& g, int32_t col);
void SetColWidth(TableGrid& g, int32_t col, int32_t chars);
void ApplyColWidth(TableGrid& g, int32_t col);
// Display width in twips of a column so many characters wide: font size x
// characters x 15, a code column (at most kCodeColumnChars wide) with half
// a character more.
inline constexpr int32_t kCodeColumnChars = 3;
int32_t DisplayWidth(const TableGrid& g, int32_t chars);

// --- columns by header name ------------------------------------------------
// The first data column whose header (rows 3-5 joined, upper case, without
// blanks and "/") begins with the name (upper case, without blanks); 0 when
// none. "pch" finds "Pch Date"; "" finds the first data column.
int32_t FindColumnIfAny(const TableGrid& g, const std::string& name);
// As FindColumnIfAny; a missing column shows "   !!! BAD COLUMN NAME !!!"
// and ends the program (platform::ProgramEnd) without saving anything.
int32_t FindColumn(const TableGrid& g, const std::string& name);

// --- rows --------------------------------------------------------------------
int32_t NextShownRow(const TableGrid& g, int32_t row);  // 0 when none
int32_t PrevShownRow(const TableGrid& g, int32_t row);  // down to row 6; 0 when none
// Frees a record row: blanks it, marks it "xxxxxx", keeps its record number.
void DeleteRow(TableGrid& g, int32_t row);
// Adds a record row of the given kind after `row`, or reuses `row` when it
// is free (taking over its record number).
void InsertRow(TableGrid& g, int32_t row, const std::string& kind);
// Adds live rows at the end; the count arrives as text.
void AppendRows(TableGrid& g, const std::string& count);
// Copies columns 1 .. target's last column (record number included, row kind
// not) from a source row to a target row.
void CopyRecord(const TableGrid& src, int32_t srcRow, TableGrid& dst, int32_t dstRow);

// --- columns -----------------------------------------------------------------
// Marks a column deleted: width 0, type "x"; never saved again.
void DeleteColumn(TableGrid& g, int32_t col);
// Adds a column; it ends at position + 1 when position is inside the grid,
// else last. Returns its index, or 0 when the table already keeps
// kMaxTableColumns saved data columns (the user is told; nothing changes).
int32_t InsertColumn(TableGrid& g, int32_t position, const std::string& name,
                     const std::string& type, int32_t width);
int32_t InsertColumnBefore(TableGrid& g, int32_t position, const std::string& name,
                           const std::string& type, int32_t width);

}  // namespace core
