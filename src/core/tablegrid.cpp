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

class TableGrid::Ends {
 public:
  explicit Ends(int32_t n) {
    if (n > kOnStack) {
      many_.resize(static_cast<size_t>(n));
      p_ = many_.data();
    }
  }
  uint32_t* data() { return p_; }
  uint32_t& operator[](int32_t i) { return p_[i]; }

 private:
  static constexpr int32_t kOnStack = 64;
  uint32_t few_[kOnStack];
  std::vector<uint32_t> many_;
  uint32_t* p_ = few_;
};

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
}

TableGrid::TableGrid() = default;

const std::shared_ptr<TableGrid::Store>& TableGrid::StoreRef::Empty() {
  static const std::shared_ptr<Store> empty = std::make_shared<Store>();
  return empty;
}

void TableGrid::Unshare() {
  // The texts copied as they lie (TextBuffer's copy), so the rows' starts
  // stay.
  store_.Reset(std::make_shared<Store>(*store_));
}

// --- row layout ---

CellText TableGrid::WideText(int32_t row, int32_t col) const {
  const Store& st = *store_;
  const WideRow& w = st.wide[st.rowAt[static_cast<size_t>(row)] & ~kWideRow];
  const uint32_t b = col ? w.ends[static_cast<size_t>(col) - 1] : 0;
  return CellText(std::string_view(st.text.p + w.at + b, w.ends[static_cast<size_t>(col)] - b));
}

uint32_t TableGrid::RowAt(int32_t row) const {
  const Store& st = *store_;
  const uint32_t at = st.rowAt[static_cast<size_t>(row)];
  return (at & kWideRow) ? st.wide[at & ~kWideRow].at : at;
}

uint32_t TableGrid::RowLength(int32_t row) const {
  if (cols_ == 0) return 0;
  const Store& st = *store_;
  const uint32_t at = st.rowAt[static_cast<size_t>(row)];
  if (at & kWideRow) return st.wide[at & ~kWideRow].ends.back();
  return st.ends[Index(row, cols_ - 1)];
}

uint32_t TableGrid::GetEnds(int32_t row, uint32_t* e) const {
  const Store& st = *store_;
  const uint32_t at = st.rowAt[static_cast<size_t>(row)];
  if (at & kWideRow) {
    const WideRow& w = st.wide[at & ~kWideRow];
    std::copy(w.ends.begin(), w.ends.end(), e);
    return w.at;
  }
  const uint16_t* n = st.ends.data() + Index(row, 0);
  for (int32_t c = 0; c < cols_; ++c) e[c] = n[c];
  return at;
}

void TableGrid::MakeNarrowEmpty(int32_t row) {
  Store& st = *store_;  // owned: its callers made it so
  uint32_t& at = st.rowAt[static_cast<size_t>(row)];
  if (at & kWideRow) {
    const uint32_t i = at & ~kWideRow;
    std::vector<uint32_t>().swap(st.wide[i].ends);
    st.freeWide.push_back(i);
  }
  at = 0;
  std::fill_n(st.ends.begin() + static_cast<std::ptrdiff_t>(Index(row, 0)), cols_, uint16_t(0));
}

void TableGrid::SetLayout(int32_t row, uint32_t at, const uint32_t* e) {
  Store& st = *store_;  // owned: its callers made it so
  const uint32_t length = cols_ ? e[cols_ - 1] : 0;
  uint32_t& slot = st.rowAt[static_cast<size_t>(row)];
  uint16_t* n = st.ends.data() + Index(row, 0);
  if (length <= kMostNarrow) {
    if (slot & kWideRow) MakeNarrowEmpty(row);
    slot = at;
    for (int32_t c = 0; c < cols_; ++c) n[c] = static_cast<uint16_t>(e[c]);
    return;
  }
  uint32_t i;
  if (slot & kWideRow) {
    i = slot & ~kWideRow;
  } else if (!st.freeWide.empty()) {
    i = st.freeWide.back();
    st.freeWide.pop_back();
  } else {
    i = static_cast<uint32_t>(st.wide.size());
    st.wide.emplace_back();
  }
  st.wide[i].at = at;
  st.wide[i].ends.assign(e, e + cols_);
  slot = kWideRow | i;
  std::fill_n(n, cols_, uint16_t(0));
}

// --- text buffer ---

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
  if (text_.used + more > kMostText) {
    Compact(more);
    if (text_.used + more > kMostText) throw std::length_error("table grid text past 2 GB");
    return;
  }
  size_t need = text_.used + more + kTextReadAhead;
  // A loader's rows come out of its taken bytes: room for the ones not
  // copied yet, at once.
  if (taken_.used > taken_.copied) need = std::max(need, need + (taken_.used - taken_.copied));
  Resize(std::min(std::max(need, text_.cap + text_.cap / 2), kMostText + kTextReadAhead));
}

void TableGrid::GrowTaken(size_t more) {
  // The first bytes are never taken: no taken text starts at offset 0
  // (nor has a byte before it out of bounds), as with the cells' text,
  // where the header rows come first.
  const bool fresh = taken_.p == nullptr;
  const size_t used = fresh ? kTextReadAhead : taken_.used;
  if (used + more > kMostText) throw std::length_error("table grid text past 2 GB");
  const size_t room = std::max(used + more + kTextReadAhead, taken_.cap + taken_.cap / 2);
  char* q = static_cast<char*>(std::realloc(taken_.p, room));
  if (!q) throw std::bad_alloc();
  if (fresh) std::memset(q, 0, kTextReadAhead);
  taken_.p = q;
  taken_.cap = room;
  taken_.used = used;
}

size_t TableGrid::PackRows(const char* from, char* to) {
  Store& st = *store_;
  size_t o = 0;
  for (int32_t r = 0; r < Rows(); ++r) {
    uint32_t& slot = st.rowAt[static_cast<size_t>(r)];
    uint32_t& at = (slot & kWideRow) ? st.wide[slot & ~kWideRow].at : slot;
    const uint32_t n = RowLength(r);
    if (n) std::memcpy(to + o, from + at, n);
    at = static_cast<uint32_t>(o);
    o += n;
  }
  return o;
}

void TableGrid::Compact(size_t more) {
  TextBuffer& text_ = Own().text;
  const size_t room = text_.live + text_.live / 4 + more + kTextReadAhead;
  if (room <= text_.cap) {
    // The buffer has the room: its memory, in hand already, is kept (fresh
    // memory costs more to write first than these bytes do to copy twice).
    // The rows' texts do not lie in row order, so they go aside first.
    const std::unique_ptr<char[]> aside(new char[text_.live]);
    const size_t packed = PackRows(text_.p, aside.get());
    if (packed) std::memcpy(text_.p, aside.get(), packed);
    text_.used = packed;
    text_.live = packed;
    return;
  }
  TextBuffer fresh;
  fresh.p = static_cast<char*>(std::malloc(room));
  if (!fresh.p) throw std::bad_alloc();
  fresh.cap = room;
  fresh.used = fresh.live = PackRows(text_.p, fresh.p);
  text_.Swap(fresh);
}

void TableGrid::ReserveRows(int32_t n) {
  reservedRows_ = std::max(n, 0);
  rowHeight_.reserve(static_cast<size_t>(reservedRows_));
  // Cells shared with a copy are not made this grid's own for a reservation
  // (a copy of the whole table replaces them at once, most often).
  if (store_.Shared()) return;
  store_->rowAt.reserve(static_cast<size_t>(reservedRows_));
  store_->ends.reserve(static_cast<size_t>(reservedRows_) * static_cast<size_t>(cols_));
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
  if (text_.used + bytes > kMostText) throw std::length_error("table grid text past 2 GB");
  Resize(text_.used + bytes + kTextReadAhead);
}

// --- rows written whole ---

void TableGrid::WriteRow(int32_t row, const std::string_view* texts, int32_t count) {
  Own();
  const int32_t n = std::max(0, std::min(count, cols_));
  size_t bytes = 0;
  bool own = false;
  for (int32_t c = 0; c < n; ++c) {
    bytes += texts[c].size();
    own = own || Inside(texts[c]);
  }
  if (bytes > kMostText) throw std::length_error("table grid text past 2 GB");
  // Texts that are views of this grid are copied before any room is made.
  std::string copy;
  std::vector<std::string_view> views;
  if (own) {
    copy.reserve(bytes);
    views.resize(static_cast<size_t>(n));
    for (int32_t c = 0; c < n; ++c) copy.append(texts[c]);
    size_t o = 0;
    for (int32_t c = 0; c < n; ++c) {
      views[static_cast<size_t>(c)] = std::string_view(copy).substr(o, texts[c].size());
      o += texts[c].size();
    }
    texts = views.data();
  }
  MakeRoom(bytes);
  Store& st = *store_;
  TextBuffer& text_ = st.text;
  if (row == Rows()) {
    st.rowAt.push_back(0);
    st.ends.resize(st.ends.size() + static_cast<size_t>(cols_));
  } else {
    text_.live -= RowLength(row);
  }
  Ends e(cols_);
  const auto at = static_cast<uint32_t>(text_.used);
  char* o = text_.p + at;
  uint32_t end = 0;
  for (int32_t c = 0; c < n; ++c) {
    const size_t len = texts[c].size();
    if (len) std::memcpy(o + end, texts[c].data(), len);
    end += static_cast<uint32_t>(len);
    e[c] = end;
  }
  for (int32_t c = n; c < cols_; ++c) e[c] = end;
  text_.used += end;
  text_.live += end;
  SetLayout(row, end ? at : 0, e.data());
}

void TableGrid::AppendWideRowOfSpans(const TextSpan* cells, int32_t n, int32_t height) {
  std::vector<std::string_view> texts(static_cast<size_t>(n));
  size_t bytes = 0;
  for (int32_t c = 0; c < n; ++c) {
    if (size_t(cells[c].off) + cells[c].len > taken_.used) throw std::out_of_range("table grid span past the taken text");
    texts[static_cast<size_t>(c)] = std::string_view(taken_.p + cells[c].off, cells[c].len);
    bytes += cells[c].len;
  }
  taken_.copied += bytes;
  WriteRow(Rows(), texts.data(), n);
  rowHeight_.push_back(height);
}

void TableGrid::AppendRowOfSpans(const TextSpan* cells, int32_t count, int32_t height) {
  Touch();
  ShapeChanged();
  const int32_t n = std::max(0, std::min(count, cols_));
  // The spans and the ends are taken into arrays of this call's own: the
  // bytes copied below cannot be them, so they are not read again after
  // every copy.
  constexpr int32_t kFew = 64;
  uint32_t offs[kFew], lens[kFew];
  uint16_t ends[kFew];
  if (cols_ > kFew) {
    AppendWideRowOfSpans(cells, n, height);
    return;
  }
  size_t bytes = 0;
  uint64_t last = 0;     // the end of the furthest span
  uint32_t longest = 0;  // the longest span
  for (int32_t c = 0; c < n; ++c) {
    const TextSpan s = cells[c];
    offs[c] = s.off;
    lens[c] = s.len;
    bytes += s.len;
    last = std::max<uint64_t>(last, uint64_t(s.off) + s.len);
    longest = std::max(longest, s.len);
  }
  if (last > taken_.used) throw std::out_of_range("table grid span past the taken text");
  // Counted before the copy, so that the room made for it knows the bytes
  // still to come.
  taken_.copied += bytes;
  if (bytes > kMostNarrow) {
    taken_.copied -= bytes;
    AppendWideRowOfSpans(cells, n, height);
    return;
  }
  MakeRoom(bytes);
  Store& st = *store_;
  const auto at = static_cast<uint32_t>(st.text.used);
  char* const o = st.text.p + at;
  // Without taken bytes every span is empty ({0, 0}): read from the empty
  // block.
  const char* const from = taken_.p ? taken_.p : kNoText;
  uint32_t end = 0;
  // Most values are short: 16 bytes go whole, whatever their length, even
  // none (the taken bytes and the text both have kTextReadAhead bytes of
  // room past any text; the bytes past this one are written over by the
  // next, or lie past the used text), where a copy of each length would
  // cost a call a value and a branch on the length a missed guess.
  static_assert(kTextReadAhead >= 16);
  auto block = [&](int32_t c) {
    char b[16];
    __builtin_memcpy(b, from + offs[c], 16);
    __builtin_memcpy(o + end, b, 16);
  };
  if (longest <= 16) {
    for (int32_t c = 0; c < n; ++c) {
      block(c);
      end += lens[c];
      ends[c] = static_cast<uint16_t>(end);
    }
  } else {
    for (int32_t c = 0; c < n; ++c) {
      if (lens[c] <= 16)
        block(c);
      else
        std::memcpy(o + end, from + offs[c], lens[c]);
      end += lens[c];
      ends[c] = static_cast<uint16_t>(end);
    }
  }
  for (int32_t c = n; c < cols_; ++c) ends[c] = static_cast<uint16_t>(end);
  st.ends.insert(st.ends.end(), ends, ends + cols_);
  st.rowAt.push_back(end ? at : 0);
  st.text.used += end;
  st.text.live += end;
  rowHeight_.push_back(height);
}

TableGrid::RowRoom TableGrid::BeginRow(size_t most) {
  if (most > kMostRowBytes) throw std::length_error("table grid row past its room");
  Touch();
  ShapeChanged();
  // Counted before the room is made, as AppendRowOfSpans counts its bytes.
  taken_.copied += most;
  MakeRoom(most);
  Store& st = *store_;
  rowRoom_ = static_cast<uint32_t>(most);
  const size_t first = st.ends.size();
  st.ends.resize(first + static_cast<size_t>(cols_));
  return {st.text.p + st.text.used, st.ends.data() + first};
}

void TableGrid::EndRow(int32_t height) {
  Store& st = *store_;
  const uint32_t end = cols_ ? st.ends.back() : 0;
  if (end > rowRoom_) {
    // The row is not made: the grid stays as it was before BeginRow.
    st.ends.resize(st.ends.size() - static_cast<size_t>(cols_));
    taken_.copied -= rowRoom_;
    rowRoom_ = 0;
    throw std::out_of_range("table grid row past its room");
  }
  taken_.copied -= rowRoom_ - end;
  rowRoom_ = 0;
  st.rowAt.push_back(end ? static_cast<uint32_t>(st.text.used) : 0);
  st.text.used += end;
  st.text.live += end;
  rowHeight_.push_back(height);
}

void TableGrid::ReleaseTakenText() {
  Taken().Swap(taken_);
  if (store_.Shared()) return;
  TextBuffer& text_ = store_->text;
  // The room made while rows came in is a guess made before their text
  // was known; what they did not use is given back (a shrinking realloc
  // stays in place), but for a little, so that the first few texts set
  // later do not grow the buffer by half.
  const size_t keep = text_.used + kTextReadAhead + text_.used / 256 + 4096;
  if (text_.cap > keep) Resize(keep);
}

void TableGrid::SetText(int32_t row, int32_t col, std::string_view text) {
  Touch();
  // The same text again changes nothing: a grid sharing its cells with a
  // copy keeps sharing them (the header rows are set again and again).
  const size_t oldSize = Text(row, col).size();
  if (Text(row, col) == text) return;
  RowChanged(row);
  if (text.size() > kMostText) throw std::length_error("cell text past 2 GB");
  Own();
  const uint32_t length = RowLength(row);
  const auto size = static_cast<uint32_t>(text.size());
  const auto oldLen = static_cast<uint32_t>(oldSize);
  Ends e(cols_);
  uint32_t at = GetEnds(row, e.data());
  const uint32_t oldEnd = e[col];
  const uint32_t start = oldEnd - oldLen;
  // Changes in place move no other cell's text: a view of another cell
  // taken before stays as it was.
  const bool lastCell = oldEnd == length;
  bool inPlace = size == oldLen || (lastCell && size < oldLen);
  std::string copy;
  if (!inPlace && Inside(text)) {
    // A view of this grid's own text: making room may move it.
    copy.assign(text);
    text = copy;
  }
  if (!inPlace && lastCell && length && at + length == store_->text.used) {
    // The row is the last text of the buffer and the cell its last text (a
    // row filled cell by cell): it grows where it is, unless making room
    // compacted the rows.
    MakeRoom(size - oldLen);
    at = RowAt(row);
    inPlace = at + length == store_->text.used;
    if (inPlace) store_->text.used += size - oldLen;
  }
  TextBuffer& text_ = store_->text;
  if (inPlace) {
    if (size) std::memmove(text_.p + at + start, text.data(), size);
    text_.live = text_.live - oldLen + size;
    if (size == oldLen) return;
    for (int32_t c = col; c < cols_; ++c) e[c] = start + size;
    SetLayout(row, at, e.data());
    return;
  }
  // Written anew past the used bytes: its cells before, the text, its
  // cells after; its old bytes are dropped.
  const uint32_t newLength = length - oldLen + size;
  MakeRoom(newLength);
  at = RowAt(row);  // a compaction moves the row
  char* const p = text_.p;
  const auto to = static_cast<uint32_t>(text_.used);
  std::memcpy(p + to, p + at, start);
  if (size) std::memcpy(p + to + start, text.data(), size);
  std::memcpy(p + to + start + size, p + at + oldEnd, length - oldEnd);
  text_.used += newLength;
  text_.live = text_.live - length + newLength;
  for (int32_t c = col; c < cols_; ++c) e[c] = e[c] - oldLen + size;
  SetLayout(row, to, e.data());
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
  Store& st = Own();
  if (n < Rows()) {
    for (int32_t r = n; r < Rows(); ++r) {
      st.text.live -= RowLength(r);
      if (st.rowAt[static_cast<size_t>(r)] & kWideRow) MakeNarrowEmpty(r);
    }
    st.rowAt.resize(static_cast<size_t>(n));
    st.ends.resize(Index(n, 0));
    rowHeight_.resize(static_cast<size_t>(n));
    if (st.text.live == 0) {
      // Every row left is empty: their starts go back to the buffer's.
      std::fill(st.rowAt.begin(), st.rowAt.end(), 0u);
      st.wide.clear();
      st.freeWide.clear();
      st.text.used = 0;
      if (n == 0) Resize(0);
    }
    return;
  }
  st.rowAt.resize(static_cast<size_t>(n), 0);
  st.ends.resize(Index(n, 0));
  rowHeight_.resize(static_cast<size_t>(n), kDefaultRowHeight);
}

void TableGrid::SetCols(int32_t n) {
  Touch();
  ShapeChanged();
  if (n < 0) n = 0;
  const int32_t grow = n - cols_;
  if (n != cols_) {
    Store& st = Own();
    const int32_t old = cols_;
    const int32_t keep = std::min(n, old);
    std::vector<uint16_t> ends;
    ends.reserve(static_cast<size_t>(std::max(Rows(), reservedRows_)) * static_cast<size_t>(n));
    ends.resize(static_cast<size_t>(Rows()) * static_cast<size_t>(n));
    // Each row's text stays where it is: its cells past the new last one
    // are dropped, and new cells are empty at its end.
    std::vector<std::pair<int32_t, std::vector<uint32_t>>> wide;
    for (int32_t r = 0; r < Rows(); ++r) {
      Ends e(std::max(old, n));
      const uint32_t at = GetEnds(r, e.data());
      const uint32_t length = old ? e[old - 1] : 0;
      const uint32_t kept = keep ? e[keep - 1] : 0;
      st.text.live -= length - kept;
      for (int32_t c = keep; c < n; ++c) e[c] = kept;
      if (st.rowAt[static_cast<size_t>(r)] & kWideRow) {
        // Laid out again below, with the new column count.
        wide.emplace_back(r, std::vector<uint32_t>(e.data(), e.data() + n));
        MakeNarrowEmpty(r);
        st.rowAt[static_cast<size_t>(r)] = at;
        continue;
      }
      uint16_t* out = ends.data() + static_cast<size_t>(r) * static_cast<size_t>(n);
      for (int32_t c = 0; c < n; ++c) out[c] = static_cast<uint16_t>(e[c]);
    }
    st.ends = std::move(ends);
    cols_ = n;
    for (auto& [r, e] : wide) SetLayout(r, st.rowAt[static_cast<size_t>(r)], e.data());
  }
  colWidth_.resize(static_cast<size_t>(n), grow > 0 ? DisplayWidth(*this, 8) : 0);
  colAlign_.resize(static_cast<size_t>(n), ColAlign::LeftTop);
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
  for (int32_t c = 0; c < n; ++c) t[c] = cells[static_cast<size_t>(c)];
  AppendRowTexts(t, n, height);
}

void TableGrid::AppendRowTexts(const std::string_view* texts, int32_t count, int32_t height) {
  Touch();
  ShapeChanged();
  WriteRow(Rows(), texts, count);
  rowHeight_.push_back(height);
}

void TableGrid::AppendRowOfLine(std::string_view line, const std::string_view* texts, int32_t count,
                                int32_t height) {
  // The cells' texts go one after another: the line's other bytes (its
  // separators) are not kept.
  (void)line;
  AppendRowTexts(texts, count, height);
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
      AppendRowFrom(src, r, static_cast<size_t>(r) < heights.size() ? heights[static_cast<size_t>(r)] : kDefaultRowHeight);
    return;
  }
  // Of the same width, the cells and texts are shared with the source
  // until either grid changes them.
  store_ = src.store_;
  rowHeight_.resize(static_cast<size_t>(src.Rows()), kDefaultRowHeight);
}

void TableGrid::InsertRowAt(int32_t at) {
  Store& st = Own();
  Touch();
  ShapeChanged();
  st.rowAt.insert(st.rowAt.begin() + at, 0u);
  st.ends.insert(st.ends.begin() + static_cast<std::ptrdiff_t>(Index(at, 0)), static_cast<size_t>(cols_), uint16_t(0));
  rowHeight_.insert(rowHeight_.begin() + at, kDefaultRowHeight);
}

void TableGrid::SetRow(int32_t row, std::vector<std::string> cells) {
  Touch();
  RowChanged(row);
  for (int32_t c = 0; c < cols_; ++c)
    SetText(row, c, static_cast<size_t>(c) < cells.size() ? std::string_view(cells[static_cast<size_t>(c)]) : std::string_view());
}

void TableGrid::ClearRow(int32_t row) {
  Touch();
  RowChanged(row);
  if (RowLength(row) == 0) return;
  Store& st = Own();
  st.text.live -= RowLength(row);
  MakeNarrowEmpty(row);
}

void TableGrid::CopyRow(int32_t row, const TableGrid& src, int32_t srcRow) {
  Touch();
  RowChanged(row);
  if (&src == this && row == srcRow) return;
  const int32_t n = std::min(cols_, src.cols_);
  bool same = true;
  for (int32_t c = 0; c < cols_ && same; ++c) same = Text(row, c) == (c < n ? std::string_view(src.Text(srcRow, c)) : std::string_view());
  // The same texts again change nothing (a grid sharing its cells keeps
  // sharing them).
  if (same) return;
  std::string_view texts[64];
  std::vector<std::string_view> many;
  std::string_view* t = texts;
  if (n > 64) {
    many.resize(static_cast<size_t>(n));
    t = many.data();
  }
  for (int32_t c = 0; c < n; ++c) t[c] = src.Text(srcRow, c);
  WriteRow(row, t, n);
}

void TableGrid::SwapRowCells(int32_t a, int32_t b) {
  Store& st = Own();
  Touch();
  RowChanged(a);
  RowChanged(b);
  if (a == b) return;
  std::swap(st.rowAt[static_cast<size_t>(a)], st.rowAt[static_cast<size_t>(b)]);
  std::swap_ranges(st.ends.begin() + static_cast<std::ptrdiff_t>(Index(a, 0)),
                   st.ends.begin() + static_cast<std::ptrdiff_t>(Index(a, 0) + static_cast<size_t>(cols_)),
                   st.ends.begin() + static_cast<std::ptrdiff_t>(Index(b, 0)));
}

void TableGrid::ReorderRows(int32_t first, const std::vector<int32_t>& order) {
  Store& st = Own();
  Touch();
  ShapeChanged();
  const size_t n = order.size();
  const size_t w = static_cast<size_t>(cols_);
  std::vector<uint16_t> ends(n * w);
  std::vector<uint32_t> rowAt(n);
  std::vector<int32_t> heights(n);
  for (size_t i = 0; i < n; ++i) {
    std::copy_n(st.ends.begin() + static_cast<std::ptrdiff_t>(Index(order[i], 0)), w,
                ends.begin() + static_cast<std::ptrdiff_t>(i * w));
    rowAt[i] = st.rowAt[static_cast<size_t>(order[i])];
    heights[i] = rowHeight_[static_cast<size_t>(order[i])];
  }
  std::copy(ends.begin(), ends.end(), st.ends.begin() + static_cast<std::ptrdiff_t>(Index(first, 0)));
  std::copy(rowAt.begin(), rowAt.end(), st.rowAt.begin() + first);
  std::copy(heights.begin(), heights.end(), rowHeight_.begin() + first);
}

void TableGrid::MoveColumn(int32_t from, int32_t to) {
  if (from == to) return;
  Store& st = Own();
  Touch();
  ShapeChanged();
  auto move = [&](auto begin) {
    if (from > to)
      std::rotate(begin + to, begin + from, begin + from + 1);
    else
      std::rotate(begin + from, begin + from + 1, begin + to + 1);
  };
  // Each row's texts are laid again in the new column order where they
  // are (the row keeps its length).
  std::string row;
  std::vector<uint32_t> starts(static_cast<size_t>(cols_)), lengths(static_cast<size_t>(cols_));
  Ends e(cols_);
  for (int32_t r = 0; r < Rows(); ++r) {
    const uint32_t at = GetEnds(r, e.data());
    const uint32_t length = RowLength(r);
    for (int32_t c = 0; c < cols_; ++c) {
      starts[static_cast<size_t>(c)] = c ? e[c - 1] : 0;
      lengths[static_cast<size_t>(c)] = e[c] - starts[static_cast<size_t>(c)];
    }
    move(starts.begin());
    move(lengths.begin());
    if (length) row.assign(st.text.p + at, length);
    uint32_t end = 0;
    for (int32_t c = 0; c < cols_; ++c) {
      const uint32_t len = lengths[static_cast<size_t>(c)];
      if (len) std::memcpy(st.text.p + at + end, row.data() + starts[static_cast<size_t>(c)], len);
      end += len;
      e[c] = end;
    }
    SetLayout(r, at, e.data());
  }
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
  // A column of one to three characters holds a code in capitals ("VNM",
  // "WW2") or an age: capitals are wider than the average character a
  // width counts, and the cell's margins take their share too, so such a
  // column gets the room of half a character more and shows its codes whole.
  const double room = chars >= 1 && chars <= kCodeColumnChars ? chars + 0.5 : chars;
  return RoundHalfEven32(g.FontSize * room * 15);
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
