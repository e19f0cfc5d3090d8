#include "core/tablegrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>

#include "core/numbers.h"
#include "core/tables_state.h"
#include "platform/program.h"
#include "platform/prompts.h"
#include "platform/text.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace core {

// --- TableGrid ----------------------------------------------------------------

namespace {
// What an empty text buffer points at: the read-ahead of a grid without
// text (and of its empty cells) reads these.
const char kNoText[TableGrid::kTextReadAhead] = {};
}  // namespace

#ifdef __GLIBC__
// A big table's text and cells are a few large blocks, made again at every
// load and copy. By default the C library maps each one afresh and hands
// it back when freed, so every load pays a page fault for each 4 KB it
// fills. Kept in the heap (and the heap not given back when a big block at
// its end is freed), the next load reuses the pages the last one freed, as
// many small blocks a cell did before.
const bool kHeapForBigBlocks = [] {
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
  return true;
}();
#endif

TableGrid::TextBuffer::TextBuffer() : p(const_cast<char*>(kNoText)) {}

TableGrid::TextBuffer::~TextBuffer() {
  if (cap) std::free(p);
}

TableGrid::TextBuffer::TextBuffer(const TextBuffer& o) : TextBuffer() {
  if (o.used == 0) return;
  const size_t room = o.used + kTextReadAhead;
  p = static_cast<char*>(std::malloc(room));
  if (!p) throw std::bad_alloc();
  std::memcpy(p, o.p, o.used);
  std::memset(p + o.used, 0, kTextReadAhead);
  cap = room;
  used = o.used;
  live = o.live;
}

TableGrid::TextBuffer::TextBuffer(TextBuffer&& o) noexcept : TextBuffer() { Swap(o); }

TableGrid::TextBuffer& TableGrid::TextBuffer::operator=(TextBuffer o) noexcept {
  Swap(o);
  return *this;
}

void TableGrid::TextBuffer::Swap(TextBuffer& o) noexcept {
  std::swap(p, o.p);
  std::swap(cap, o.cap);
  std::swap(used, o.used);
  std::swap(live, o.live);
  std::swap(taken, o.taken);
}

TableGrid::TableGrid() = default;

const std::shared_ptr<TableGrid::Store>& TableGrid::StoreRef::Empty() {
  static const std::shared_ptr<Store> empty = std::make_shared<Store>();
  return empty;
}

void TableGrid::Unshare() {
  // The texts copied as they lie (TextBuffer's copy), so the spans stay.
  store_.Reset(std::make_shared<Store>(*store_));
}

void TableGrid::Resize(size_t room) {
  TextBuffer& text_ = Own().text;
  if (room == 0) {
    TextBuffer().Swap(text_);
    return;
  }
  char* q = static_cast<char*>(std::realloc(text_.cap ? text_.p : nullptr, room));
  if (!q) throw std::bad_alloc();
  if (!text_.cap) std::memcpy(q, kNoText, std::min(room, sizeof kNoText));
  text_.p = q;
  text_.cap = room;
}

void TableGrid::MakeRoom(size_t more) {
  TextBuffer& text_ = Own().text;
  if (text_.used + more + kTextReadAhead <= text_.cap) return;
  // Mostly dropped text: compacted rather than grown.
  if (text_.MostlyDropped()) {
    Compact(more);
    return;
  }
  if (text_.used + more > UINT32_MAX) {
    if (text_.taken) throw std::length_error("table grid text past 4 GB");
    Compact(more);
    if (text_.used + more > UINT32_MAX) throw std::length_error("table grid text past 4 GB");
    return;
  }
  const size_t need = text_.used + more + kTextReadAhead;
  Resize(std::max(need, text_.cap + text_.cap / 2));
}

void TableGrid::GrowForTaking(size_t more) {
  TextBuffer& text_ = Own().text;
  if (text_.used + more > UINT32_MAX) throw std::length_error("table grid text past 4 GB");
  const size_t need = text_.used + more + kTextReadAhead;
  Resize(std::max(need, text_.cap + text_.cap / 2));
}

void TableGrid::AppendRowOfSpans(const TextSpan* cells, int32_t count, int32_t height) {
  TextBuffer& text_ = Own().text;
  std::vector<Span>& cells_ = Own().cells;
  Touch();
  ShapeChanged();
  const int32_t n = std::max(0, std::min(count, cols_));
  size_t bytes = 0;
  for (int32_t c = 0; c < n; ++c) bytes += cells[c].len;
  text_.live += bytes;
  cells_.insert(cells_.end(), cells, cells + n);
  if (n < cols_) cells_.resize(cells_.size() + static_cast<size_t>(cols_ - n));
  rowHeight_.push_back(height);
}

void TableGrid::ReleaseTakenText() {
  TextBuffer& text_ = Own().text;
  text_.taken = false;
  // The room a loader asked for is a guess made before it knew its rows;
  // what it did not use is given back (a shrinking realloc stays in place),
  // but for a little, so that the first few texts set later do not grow
  // the buffer by half.
  const size_t keep = text_.used + kTextReadAhead + text_.used / 256 + 4096;
  if (text_.cap > keep) Resize(keep);
}

size_t TableGrid::PackCells(std::vector<Span>& cells, const char* from, char* to) {
  size_t o = 0;
  for (Span& s : cells) {
    if (s.len == 0) {
      s.off = 0;
      continue;
    }
    std::memcpy(to + o, from + s.off, s.len);
    s.off = static_cast<uint32_t>(o);
    o += s.len;
  }
  return o;
}

void TableGrid::Compact(size_t more) {
  TextBuffer& text_ = Own().text;
  std::vector<Span>& cells_ = Own().cells;
  const size_t room = text_.live + text_.live / 4 + more + kTextReadAhead;
  if (room <= text_.cap) {
    // The buffer has the room: its memory, in hand already, is kept (fresh
    // memory costs more to write first than these bytes do to copy twice).
    // The cells' texts do not lie in cell order, so they go aside first.
    const std::unique_ptr<char[]> aside(new char[text_.live]);
    const size_t packed = PackCells(cells_, text_.p, aside.get());
    if (packed) std::memcpy(text_.p, aside.get(), packed);
    text_.used = packed;
    text_.live = packed;
    return;
  }
  TextBuffer fresh;
  fresh.p = static_cast<char*>(std::malloc(room));
  if (!fresh.p) throw std::bad_alloc();
  fresh.cap = room;
  fresh.used = fresh.live = PackCells(cells_, text_.p, fresh.p);
  text_.Swap(fresh);
}

void TableGrid::ReserveRows(int32_t n) {
  reservedRows_ = std::max(n, 0);
  rowHeight_.reserve(static_cast<size_t>(reservedRows_));
  // Cells shared with a copy are not made this grid's own for a reservation
  // (a copy of the whole table replaces them at once, most often).
  if (store_.Shared()) return;
  std::vector<Span>& cells_ = store_->cells;
  cells_.reserve(static_cast<size_t>(reservedRows_) * static_cast<size_t>(cols_));
}

void TableGrid::ReserveText(size_t bytes) {
  if (store_.Shared()) return;  // as ReserveRows
  TextBuffer& text_ = store_->text;
  if (text_.used + bytes + kTextReadAhead <= text_.cap) return;
  // A grid cut down and filled again (a table emptied for new rows) would
  // otherwise carry its dropped text along and grow by it at every refill.
  if (text_.MostlyDropped()) {
    Compact(bytes);
    return;
  }
  Resize(text_.used + bytes + kTextReadAhead);
}

void TableGrid::SetText(int32_t row, int32_t col, std::string_view text) {
  Touch();
  // The same text again changes nothing: a grid sharing its cells with a
  // copy keeps sharing them (the header rows are set again and again).
  if (Text(row, col) == text) return;
  RowChanged(row);
  if (text.size() > UINT32_MAX) throw std::length_error("cell text past 4 GB");
  TextBuffer& text_ = Own().text;
  std::vector<Span>& cells_ = store_->cells;
  const size_t at = Index(row, col);
  Span& s = cells_[at];
  if (text.size() <= s.len) {
    // Written over the old text: no room asked for, no other cell moves.
    if (!text.empty()) std::memmove(text_.p + s.off, text.data(), text.size());
    text_.live -= s.len - text.size();
    s.len = static_cast<uint32_t>(text.size());
    return;
  }
  Drop(s);
  s = {};
  if (Inside(text)) {
    // A view of this grid's own text: making room may move it.
    const std::string copy(text);
    MakeRoom(copy.size());
    cells_[at] = Put(copy);
    return;
  }
  MakeRoom(text.size());
  cells_[at] = Put(text);
}

void TableGrid::SetRows(int32_t n) {
  Touch();
  ShapeChanged();
  if (n < 0) n = 0;
  if (n == Rows()) return;
  if (n == 0 && store_.Shared()) {
    // Nothing of the shared cells is kept: none are copied.
    store_ = StoreRef();
    rowHeight_.clear();
    return;
  }
  TextBuffer& text_ = Own().text;
  std::vector<Span>& cells_ = store_->cells;
  if (n < Rows()) {
    for (size_t i = Index(n, 0); i < cells_.size(); ++i) Drop(cells_[i]);
    cells_.resize(Index(n, 0));
    rowHeight_.resize(n);
    if (text_.live == 0 && !text_.taken) {
      text_.used = 0;
      if (n == 0) Resize(0);
    }
    return;
  }
  cells_.resize(Index(n, 0));
  rowHeight_.resize(n, kDefaultRowHeight);
}

void TableGrid::SetCols(int32_t n) {
  Touch();
  ShapeChanged();
  if (n < 0) n = 0;
  const int32_t grow = n - cols_;
  if (n != cols_) {
    std::vector<Span>& cells_ = Own().cells;
    std::vector<Span> cells;
    cells.reserve(static_cast<size_t>(std::max(Rows(), reservedRows_)) * static_cast<size_t>(n));
    cells.resize(static_cast<size_t>(Rows()) * static_cast<size_t>(n));
    const int32_t keep = std::min(n, cols_);
    for (int32_t r = 0; r < Rows(); ++r) {
      for (int32_t c = 0; c < cols_; ++c) {
        const Span s = cells_[Index(r, c)];
        if (c < keep)
          cells[static_cast<size_t>(r) * static_cast<size_t>(n) + static_cast<size_t>(c)] = s;
        else
          Drop(s);
      }
    }
    cells_ = std::move(cells);
  }
  colWidth_.resize(n, grow > 0 ? DisplayWidth(*this, 8) : 0);
  colAlign_.resize(n, ColAlign::LeftTop);
  cols_ = n;
}

std::vector<std::string> TableGrid::RowTexts(int32_t row) const {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(cols_));
  for (int32_t c = 0; c < cols_; ++c) out.emplace_back(Text(row, c));
  return out;
}

void TableGrid::AppendRow(std::vector<std::string> cells, int32_t height) {
  std::string_view texts[64];
  std::vector<std::string_view> many;
  std::string_view* t = texts;
  const int32_t n = static_cast<int32_t>(std::min<size_t>(cells.size(), static_cast<size_t>(cols_)));
  if (n > 64) {
    many.resize(static_cast<size_t>(n));
    t = many.data();
  }
  for (int32_t c = 0; c < n; ++c) t[c] = cells[c];
  AppendRowTexts(t, n, height);
}

void TableGrid::AppendRowTexts(const std::string_view* texts, int32_t count, int32_t height) {
  std::vector<Span>& cells_ = Own().cells;
  Touch();
  ShapeChanged();
  const int32_t n = std::max(0, std::min(count, cols_));
  size_t bytes = 0;
  bool own = false;
  for (int32_t c = 0; c < n; ++c) {
    bytes += texts[c].size();
    own = own || Inside(texts[c]);
  }
  if (bytes > UINT32_MAX) throw std::length_error("cell text past 4 GB");
  // Texts that are views of this grid are copied before any room is made.
  std::vector<std::string> copies;
  std::vector<std::string_view> views;
  if (own) {
    copies.assign(texts, texts + n);
    views.assign(copies.begin(), copies.end());
    texts = views.data();
  }
  MakeRoom(bytes);
  const size_t first = cells_.size();
  cells_.resize(first + static_cast<size_t>(cols_));
  Span* out = cells_.data() + first;
  for (int32_t c = 0; c < n; ++c) out[c] = Put(texts[c]);
  rowHeight_.push_back(height);
}

void TableGrid::AppendRowOfLine(std::string_view line, const std::string_view* texts, int32_t count,
                                int32_t height) {
  TextBuffer& text_ = Own().text;
  std::vector<Span>& cells_ = Own().cells;
  const int32_t n = std::max(0, std::min(count, cols_));
  const char* const lb = line.data();
  const char* const le = lb + line.size();
  auto inLine = [&](std::string_view t) { return t.data() >= lb && t.data() + t.size() <= le; };
  // Only the line and the texts apart from it can be views of this grid.
  size_t apart = 0;
  bool own = Inside(line);
  for (int32_t c = 0; c < n; ++c) {
    if (!inLine(texts[c])) {
      apart += texts[c].size();
      own = own || Inside(texts[c]);
    }
  }
  if (own || line.size() + apart > UINT32_MAX) {
    AppendRowTexts(texts, count, height);
    return;
  }
  Touch();
  ShapeChanged();
  MakeRoom(line.size() + apart);
  const size_t base = text_.used;
  if (!line.empty()) std::memcpy(text_.p + base, lb, line.size());
  text_.used += line.size();
  Span row[64];
  std::vector<Span> many;
  Span* out = row;
  if (cols_ > 64) {
    many.resize(static_cast<size_t>(cols_));
    out = many.data();
  }
  size_t inside = 0;
  for (int32_t c = 0; c < n; ++c) {
    const std::string_view t = texts[c];
    if (inLine(t)) {
      out[c] = Span{static_cast<uint32_t>(base + static_cast<size_t>(t.data() - lb)), static_cast<uint32_t>(t.size())};
      inside += t.size();
    } else {
      out[c] = Put(t);
    }
  }
  text_.live += inside;
  for (int32_t c = n; c < cols_; ++c) out[c] = Span{};
  cells_.insert(cells_.end(), out, out + cols_);
  rowHeight_.push_back(height);
}

void TableGrid::AppendRowFrom(const TableGrid& src, int32_t srcRow, int32_t height) {
  std::string_view texts[64];
  std::vector<std::string_view> many;
  std::string_view* t = texts;
  const int32_t n = std::min(cols_, src.cols_);
  if (n > 64) {
    many.resize(static_cast<size_t>(n));
    t = many.data();
  }
  for (int32_t c = 0; c < n; ++c) t[c] = src.Text(srcRow, c);
  AppendRowTexts(t, n, height);
}

void TableGrid::CopyCells(const TableGrid& src) {
  if (&src == this) return;
  Touch();
  ShapeChanged();
  if (src.cols_ != cols_) {
    const std::vector<int32_t> heights = rowHeight_;
    SetRows(0);
    ReserveRows(std::max(src.Rows(), reservedRows_));
    for (int32_t r = 0; r < src.Rows(); ++r)
      AppendRowFrom(src, r, static_cast<size_t>(r) < heights.size() ? heights[r] : kDefaultRowHeight);
    return;
  }
  // Of the same width, the cells and texts are shared with the source
  // until either grid changes them.
  store_ = src.store_;
  rowHeight_.resize(static_cast<size_t>(src.Rows()), kDefaultRowHeight);
}

void TableGrid::InsertRowAt(int32_t at) {
  std::vector<Span>& cells_ = Own().cells;
  Touch();
  ShapeChanged();
  cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(Index(at, 0)), static_cast<size_t>(cols_), Span{});
  rowHeight_.insert(rowHeight_.begin() + at, kDefaultRowHeight);
}

void TableGrid::SetRow(int32_t row, std::vector<std::string> cells) {
  Touch();
  RowChanged(row);
  for (int32_t c = 0; c < cols_; ++c)
    SetText(row, c, static_cast<size_t>(c) < cells.size() ? std::string_view(cells[c]) : std::string_view());
}

void TableGrid::ClearRow(int32_t row) {
  std::vector<Span>& cells_ = Own().cells;
  Touch();
  RowChanged(row);
  Span* s = cells_.data() + Index(row, 0);
  for (int32_t c = 0; c < cols_; ++c) {
    Drop(s[c]);
    s[c] = {};
  }
}

void TableGrid::CopyRow(int32_t row, const TableGrid& src, int32_t srcRow) {
  Touch();
  RowChanged(row);
  if (&src == this && row == srcRow) return;
  const int32_t n = std::min(cols_, src.cols_);
  for (int32_t c = 0; c < n; ++c) SetText(row, c, src.Text(srcRow, c));
  for (int32_t c = n; c < cols_; ++c) SetText(row, c, std::string_view());
}

void TableGrid::SwapRowCells(int32_t a, int32_t b) {
  std::vector<Span>& cells_ = Own().cells;
  Touch();
  RowChanged(a);
  RowChanged(b);
  if (a == b) return;
  std::swap_ranges(cells_.begin() + static_cast<std::ptrdiff_t>(Index(a, 0)),
                   cells_.begin() + static_cast<std::ptrdiff_t>(Index(a, 0) + static_cast<size_t>(cols_)),
                   cells_.begin() + static_cast<std::ptrdiff_t>(Index(b, 0)));
}

void TableGrid::ReorderRows(int32_t first, const std::vector<int32_t>& order) {
  std::vector<Span>& cells_ = Own().cells;
  Touch();
  ShapeChanged();
  const size_t n = order.size();
  const size_t w = static_cast<size_t>(cols_);
  std::vector<Span> cells(n * w);
  std::vector<int32_t> heights(n);
  for (size_t i = 0; i < n; ++i) {
    std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(Index(order[i], 0)), w,
                cells.begin() + static_cast<std::ptrdiff_t>(i * w));
    heights[i] = rowHeight_[order[i]];
  }
  std::copy(cells.begin(), cells.end(), cells_.begin() + static_cast<std::ptrdiff_t>(Index(first, 0)));
  std::copy(heights.begin(), heights.end(), rowHeight_.begin() + first);
}

void TableGrid::MoveColumn(int32_t from, int32_t to) {
  std::vector<Span>& cells_ = Own().cells;
  if (from == to) return;
  Touch();
  ShapeChanged();
  auto move = [&](auto begin) {
    if (from > to)
      std::rotate(begin + to, begin + from, begin + from + 1);
    else
      std::rotate(begin + from, begin + from + 1, begin + to + 1);
  };
  for (int32_t r = 0; r < Rows(); ++r) move(cells_.begin() + static_cast<std::ptrdiff_t>(Index(r, 0)));
  move(colWidth_.begin());
  move(colAlign_.begin());
}

// --- pool --------------------------------------------------------------------

TableGrid* FindTableGrid(const std::string& tableName) {
  auto& s = Tables();
  for (size_t i = 1; i < s.flxGrid.size(); ++i) {
    TableGrid& g = s.flxGrid[i];
    std::string name = GetTableName(g);
    if (name.empty()) s.FreeTableGrid = &g;
    if (platform::EqualsNoCase(name, tableName)) return &g;
  }
  return nullptr;
}

TableGrid& TableGridMember(const std::string& tableName) {
  auto& s = Tables();
  TableGrid* g = FindTableGrid(tableName);
  if (!g && s.FreeTableGrid) {
    g = s.FreeTableGrid;
    s.FreeTableGrid = nullptr;
  }
  if (!g) {
    s.flxGrid.emplace_back();
    g = &s.flxGrid.back();
  }
  return *g;
}

void ResetTableGrid(TableGrid& t, const std::string& tableName) {
  t = TableGrid();  // drops the old cells at once
  t.SetRows(0);     // a fresh stamp: indexes over the old table are stale
  static const char* const kPrefix[] = {"T", "S", "H", "H", "H", "A"};
  t.SetCols(1);
  t.SetRows(8);
  t.SetText(0, 0, "Fxxxxx" + tableName);
  for (int i = 0; i < 6; ++i) t.SetText(i + 1, 0, std::string(kPrefix[i]) + "xxxxx");
  t.SetText(7, 0, "xxxxxx");
  InsertColumn(t, 0, "", "N", 6);
  InsertColumn(t, 1, "", "T", 8);
  t.FixedCols = 2;
  t.ColWidth(0) = 0;
  t.ColWidth(1) = 0;
  for (int32_t r = 0; r <= 7; ++r) t.SetText(r, 1, std::to_string(r));
  t.FixedRows = kFirstRecordRow;
  for (int32_t r : {0, 1, 2, 3, 4, 6}) t.RowHeight(r) = 0;
  t.Row = 7;
  t.Col = 2;
  MarkTableChanged(t);
}

TableGrid& NewTableGrid(const std::string& tableName) {
  TableGrid& t = TableGridMember(tableName);
  ResetTableGrid(t, tableName);
  return t;
}

// --- header rows ---------------------------------------------------------------

namespace {
// Mid$-style substring: from a 1-based position, at most `len` characters.
std::string Mid(std::string_view s, size_t pos1, size_t len = std::string::npos) {
  if (pos1 < 1 || pos1 > s.size()) return std::string();
  return std::string(s.substr(pos1 - 1, len));
}
}  // namespace

std::string GetTableName(const TableGrid& g) {
  // The select table has no cells before the first database is open.
  if (g.Rows() == 0 || g.Cols() == 0) return {};
  return Mid(g.Text(0, 0), 7, 50);
}

std::string GetRowKind(const TableGrid& g, int32_t row) {
  const std::string_view c = g.Text(row, 0);
  return c.empty() ? std::string() : std::string(c.substr(0, 1));
}

void SetRowKind(TableGrid& g, int32_t row, const std::string& kind) {
  g.SetText(row, 0, kind.substr(0, 1) + Mid(g.Text(row, 0), 2, 30));
}

bool IsTableChanged(const TableGrid& g) {
  const std::string_view c = g.Text(0, 0);
  return !(c.size() >= 2 && c[1] == 'x');
}

namespace {
void SetChangedMark(TableGrid& g, char mark) {
  const std::string_view c = g.Text(0, 0);
  g.SetText(0, 0, std::string(c.substr(0, 1)) + mark + Mid(c, 3, 30));
}
}  // namespace

void MarkTableChanged(TableGrid& g) {
  SetChangedMark(g, 'U');
  g.NoteChangeMark();
}
void MarkTableSaved(TableGrid& g) { SetChangedMark(g, 'x'); }

std::string GetColType(const TableGrid& g, int32_t col) {
  if (col < g.FixedCols) return "T";
  return platform::UpperCase(g.Text(1, col).substr(0, 1));
}

void SetColType(TableGrid& g, int32_t col, const std::string& type) {
  if (col < g.FixedCols) return;
  std::string t = platform::UpperCase(platform::Trim(type)).substr(0, 1);
  g.SetText(1, col, t);
  g.ColAlignment(col) = t == "T" ? ColAlign::LeftTop : ColAlign::RightTop;
}

int32_t DisplayWidth(const TableGrid& g, int32_t chars) {
  return RoundHalfEven32(g.FontSize * chars * 15);
}

int32_t GetColWidth(const TableGrid& g, int32_t col) {
  if (col < g.FixedCols || g.ColWidth(col) == 0) return 0;
  return RoundHalfEven32(Val(g.Text(2, col)));
}

void SetColWidth(TableGrid& g, int32_t col, int32_t chars) {
  if (col >= g.FixedCols) g.SetText(2, col, std::to_string(chars));
  g.ColWidth(col) = DisplayWidth(g, chars);
}

void ApplyColWidth(TableGrid& g, int32_t col) {
  if (col < g.FixedCols) return;
  g.ColWidth(col) = DisplayWidth(g, RoundHalfEven32(Val(g.Text(2, col))));
}

// --- columns by name -------------------------------------------------------------

namespace {
std::string Squeeze(std::string s, bool dropSlash) {
  s = platform::UpperCase(platform::Trim(s));
  s.erase(std::remove_if(s.begin(), s.end(),
                         [&](char c) { return c == ' ' || (dropSlash && c == '/'); }),
          s.end());
  return s;
}
}  // namespace

int32_t FindColumnIfAny(const TableGrid& g, const std::string& name) {
  const std::string want = Squeeze(name, false);
  for (int32_t c = 2; c < g.Cols(); ++c) {
    std::string head = Squeeze(g.Text(3, c) + g.Text(4, c) + g.Text(5, c), true);
    if (head.compare(0, want.size(), want) == 0) return c;
  }
  return 0;
}

int32_t FindColumn(const TableGrid& g, const std::string& name) {
  int32_t c = FindColumnIfAny(g, name);
  if (c > 0) return c;
  platform::MsgBox(platform::CrLines({"   !!! BAD COLUMN NAME !!!", "",
                                      "Could not find column named: " + name +
                                          " in file: " + GetTableName(g)}));
  platform::EndProgram(1, "bad column name");
}

// --- rows -------------------------------------------------------------------------

int32_t NextShownRow(const TableGrid& g, int32_t row) {
  for (int32_t r = row + 1; r < g.Rows(); ++r)
    if (g.RowHeight(r) > 0) return r;
  return 0;
}

int32_t PrevShownRow(const TableGrid& g, int32_t row) {
  for (int32_t r = std::min(row - 1, g.Rows() - 1); r >= 6; --r)
    if (g.RowHeight(r) > 0) return r;
  return 0;
}

void DeleteRow(TableGrid& g, int32_t row) {
  MarkTableChanged(g);
  for (int32_t c = 2; c < g.Cols(); ++c) g.SetText(row, c, "");
  g.SetText(row, 0, "xxxxxx");
  int32_t found = NextShownRow(g, g.Row);
  if (found == 0) found = PrevShownRow(g, g.Row);
  if (found != 0) {
    g.RowHeight(row) = 0;
    g.Row = found;
  }
}

void InsertRow(TableGrid& g, int32_t row, const std::string& kind) {
  MarkTableChanged(g);
  const int32_t standard = g.RowHeight(5);
  if (GetRowKind(g, row) != "x") {
    g.InsertRowAt(row + 1);
    if (g.Cols() > 0) g.SetText(row + 1, 0, kind + "xxxxx");
    if (g.Cols() > 1) g.SetText(row + 1, 1, std::to_string(row + 1));
    g.RowHeight(row + 1) = standard;
  } else {
    SetRowKind(g, row, kind);
  }
  g.RowHeight(row) = standard;
}

void AppendRows(TableGrid& g, const std::string& count) {
  MarkTableChanged(g);
  // The row count is 32-bit: a count past what it can still take adds no
  // more than that.
  const long long n = std::min<long long>(RoundHalfEven(Val(count)), INT32_MAX - g.Rows());
  const int32_t standard = g.RowHeight(5);
  for (long long i = 0; i < n; ++i) {
    const int32_t r = g.Rows();
    g.InsertRowAt(r);
    if (g.Cols() > 0) g.SetText(r, 0, "Dxxxxx");
    if (g.Cols() > 1) g.SetText(r, 1, std::to_string(r));
    g.RowHeight(r) = standard;
  }
}

void CopyRecord(const TableGrid& src, int32_t srcRow, TableGrid& dst, int32_t dstRow) {
  MarkTableChanged(dst);
  for (int32_t c = 1; c < dst.Cols(); ++c)
    dst.SetText(dstRow, c, c < src.Cols() ? src.Text(srcRow, c) : std::string());
}

// --- columns ------------------------------------------------------------------------

void DeleteColumn(TableGrid& g, int32_t col) {
  g.SetText(0, col, "xxxxxx");
  SetColWidth(g, col, 0);
  SetColType(g, col, "x");
  MarkTableChanged(g);
}

int32_t InsertColumn(TableGrid& g, int32_t position, const std::string& name,
                     const std::string& type, int32_t width) {
  // The table files keep at most 30 fields a line; a 31st saved column would
  // run into the 30th on the next load and shift its values.
  int32_t saved = 0;
  for (int32_t c = 2; c < g.Cols(); ++c)
    if (GetColWidth(g, c) > 0) ++saved;
  if (saved >= kMaxTableColumns) {
    platform::MsgBox(platform::CrLines(
        {"Table " + GetTableName(g) + " already has " + std::to_string(kMaxTableColumns) +
             " columns.",
         "No column can be added."}));
    return 0;
  }
  const int32_t before = g.Cols();
  g.SetCols(before + 1);
  const int32_t idx = before;
  if (width == 0) width = 8;
  g.SetText(5, idx, name.empty() ? "C" + std::to_string(idx) : name);
  SetColType(g, idx, type);
  SetColWidth(g, idx, width);
  int32_t result = idx;
  if (position < before) {
    g.MoveColumn(idx, position + 1);
    result = position + 1;
  }
  MarkTableChanged(g);
  return result;
}

int32_t InsertColumnBefore(TableGrid& g, int32_t position, const std::string& name,
                           const std::string& type, int32_t width) {
  return InsertColumn(g, position - 1 < 0 ? 0 : position - 1, name, type, width);
}

}  // namespace core
