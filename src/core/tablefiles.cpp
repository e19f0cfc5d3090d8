#include "core/tablefiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/filehelpers.h"
#include "core/filehelpers_state.h"
#include "core/numbers.h"
#include "core/startup_state.h"
#include "core/tables_state.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {
namespace files = platform::files;

namespace {

struct Span {
  const char* b;
  const char* e;
  bool underscore;  // the field holds a "_"
};

Span TrimSpaces(Span s) {
  while (s.b < s.e && *s.b == ' ') ++s.b;
  while (s.e > s.b && s.e[-1] == ' ') --s.e;
  return s;
}

#ifdef __SSE2__
// Bit i set where p[i] is one of the characters (16 bytes from p).
template <char... Cs>
inline unsigned MatchMask(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i m = _mm_setzero_si128();
  ((m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(Cs)))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(m));
}
#endif

// How a line was split: the fields, and whether writing them back would
// give other bytes than the line (a blank trimmed, a quote stripped, or a
// 30th field that swallowed commas).
struct SplitLine {
  int count = 0;
  bool rewritten = false;
};

// Splits a line at "," into at most `max` fields, the last one taking the
// rest. Returns a count of -1 when the line holds a double quote (it must
// go through StripQuotes first). Big tables spend most of their load here,
// so the line is scanned 16 bytes at a time for the few characters that
// matter.
SplitLine SplitFields(const char* b, const char* e, Span* out, int max) {
  SplitLine res;
  int n = 0;
  // The field under way in plain locals: copying a Span as a whole makes
  // the compiler store it in pieces and read it back in one, which stalls.
  const char* fb = b;
  bool us = false;
  auto at = [&](const char* q) {
    const char ch = *q;
    if (ch == ',') {
      if (n < max - 1) {
        Span& o = out[n++];
        o.b = fb;
        o.e = q;
        o.underscore = us;
        fb = q + 1;
        us = false;
      } else {
        res.rewritten = true;  // read as part of the last field, written as "_"
      }
    } else if (ch == '_') {
      us = true;
    } else {
      return false;  // a double quote
    }
    return true;
  };
  const char* q = b;
#ifdef __SSE2__
  for (; e - q >= 16; q += 16) {
    for (unsigned m = MatchMask<',', '_', '"'>(q); m; m &= m - 1)
      if (!at(q + __builtin_ctz(m))) return {-1, true};
  }
#endif
  for (; q < e; ++q)
    if ((*q == ',' || *q == '_' || *q == '"') && !at(q)) return {-1, true};
  Span& o = out[n++];
  o.b = fb;
  o.e = e;
  o.underscore = us;
  res.count = n;
  return res;
}

// Split with a limit, as the attribute reader splits its fields and headers.
std::vector<std::string> SplitLimit(const std::string& s, char sep, size_t max) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    if (parts.size() + 1 == max) {
      parts.push_back(s.substr(start));
      return parts;
    }
    size_t k = s.find(sep, start);
    if (k == std::string::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, k - start));
    start = k + 1;
  }
}

// Walks the lines of a buffer ended by CR, LF or CR LF; a final line
// without a line end is still a line.
class LineReader {
 public:
  explicit LineReader(const std::string& bytes)
      : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
  // crlf: the line ended in CR LF, as the writer ends every line.
  bool Next(Span& line, bool& crlf) {
    if (p_ >= end_) return false;
    // The next LF is remembered: a file whose lines end in a lone CR would
    // otherwise be searched to its end for every line.
    if (nl_ < p_) {
      nl_ = static_cast<const char*>(std::memchr(p_, '\n', end_ - p_));
      if (!nl_) nl_ = end_;
    }
    const char* cr = static_cast<const char*>(std::memchr(p_, '\r', nl_ - p_));
    if (cr) {
      line = {p_, cr, false};
      crlf = cr + 1 < end_ && cr[1] == '\n';
      p_ = crlf ? cr + 2 : cr + 1;
    } else {
      line = {p_, nl_, false};
      crlf = false;
      p_ = nl_ < end_ ? nl_ + 1 : end_;
    }
    return true;
  }

 private:
  const char* p_;
  const char* end_;
  const char* nl_ = nullptr;
};

// The LF bytes of a buffer. memchr finds them many bytes at a time, where a
// byte-by-byte count would take a tenth of a big table's load.
size_t CountLineFeeds(const std::string& bytes) {
  size_t n = 0;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!lf) break;
    ++n;
    p = lf + 1;
  }
  return n;
}

void RememberFileError(const std::string& path, const char* mode, int err) {
  auto& s = LastFileError();
  s.FileErrPath = path;
  s.FileErrMode = mode;
  s.FileErrNumber = err;
  s.FileErrText = files::ErrorText(err);
}

// Characters a saved value cannot carry as they are: "," is the field
// separator (written "_"); a double quote would make the reader swallow the
// commas up to the next one and shift the columns, so it is dropped, as the
// next load would drop it; a line break would split the record, so it
// becomes a blank.
struct ValueChars {
  bool special[256] = {};
  constexpr ValueChars() {
    special[static_cast<unsigned char>(',')] = true;
    special[static_cast<unsigned char>('"')] = true;
    special[static_cast<unsigned char>('\r')] = true;
    special[static_cast<unsigned char>('\n')] = true;
  }
};
constexpr ValueChars kValueChars;

// The value is a cell's text: a grid lets kTextReadAhead bytes be read
// from the start of any cell.
bool HasSpecial(std::string_view v) {
  const char* p = v.data();
  const size_t n = v.size();
#ifdef __SSE2__
  // One block is read even for a short value; bytes past its end are
  // masked off. (Copying a short value aside first would stall the load.)
  static_assert(TableGrid::kTextReadAhead >= 16);
  if (n < 16) {
    if (p) return (MatchMask<',', '"', '\r', '\n'>(p) & ((1u << n) - 1)) != 0;
  } else {
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
      if (MatchMask<',', '"', '\r', '\n'>(p + i)) return true;
    return i < n && MatchMask<',', '"', '\r', '\n'>(p + n - 16) != 0;
  }
#endif
  for (size_t i = 0; i < n; ++i)
    if (kValueChars.special[static_cast<unsigned char>(p[i])]) return true;
  return false;
}

// Copies a value for the text file to o; returns the end of the copy.
char* CopyValue(char* o, std::string_view v, char comma) {
  if (!HasSpecial(v)) {
    std::memcpy(o, v.data(), v.size());
    return o + v.size();
  }
  for (char ch : v) {
    if (!kValueChars.special[static_cast<unsigned char>(ch)]) {
      *o++ = ch;
    } else if (ch == ',') {
      *o++ = comma;
    } else if (ch != '"') {
      *o++ = ' ';
    }
  }
  return o;
}

// Appends a header for the attribute file. A "," would move the type and
// width into other fields and a line break would split the line, so each
// becomes a blank; a double quote is kept, as the attribute reader keeps it.
void AppendHeader(std::string& out, const std::string& v) {
  for (char ch : v) out += ch == ',' || ch == '\r' || ch == '\n' ? ' ' : ch;
}

std::vector<int32_t> SavedColumns(const TableGrid& g) {
  std::vector<int32_t> saved;
  for (int32_t c = 2; c < g.Cols(); ++c)
    if (GetColWidth(g, c) > 0) saved.push_back(c);
  return saved;
}

// Whether a record row is written to the text file: a live row.
bool IsSavedRow(const TableGrid& g, int32_t r) {
  const std::string_view kind = g.Text(r, 0);
  return !kind.empty() && kind[0] == 'D';
}

// The most bytes a live row's line can take: its values, the separators and
// the line end (a value only shrinks, when a quote is dropped).
size_t RowBound(const TableGrid& g, int32_t r, const std::vector<int32_t>& saved) {
  size_t size = saved.size() + 2;
  for (int32_t c : saved) size += g.Text(r, c).size();
  return size;
}

// Writes a live row's line to o; returns the end of it.
char* PutRow(char* o, const TableGrid& g, int32_t r, const std::vector<int32_t>& saved) {
  for (size_t i = 0; i < saved.size(); ++i) {
    if (i) *o++ = ',';
    o = CopyValue(o, g.Text(r, saved[i]), '_');
  }
  *o++ = '\r';
  *o++ = '\n';
  return o;
}

// The bytes of the text file for a grid.
void FormatText(const TableGrid& g, std::string& text) {
  const std::vector<int32_t> saved = SavedColumns(g);

  // Written straight into a buffer: appending value by value through
  // std::string costs more than the whole rest of a save. Each row is
  // measured just before it is written, so the cells are read from memory
  // once.
  text.resize(static_cast<size_t>(std::max(0, g.Rows() - kFirstRecordRow)) * (saved.size() * 8 + 2));
  char* o = text.data();
  for (int32_t r = kFirstRecordRow; r < g.Rows(); ++r) {
    if (!IsSavedRow(g, r)) continue;
    const size_t rowSize = RowBound(g, r, saved);
    const size_t used = o - text.data();
    if (used + rowSize > text.size()) {
      text.resize(std::max(text.size() * 2, used + rowSize));
      o = text.data() + used;
    }
    o = PutRow(o, g, r, saved);
  }
  text.resize(o - text.data());
}

// Whether the text file already holds the bytes FormatText would give the
// grid, compared through reads of the file. The rows are formatted a piece
// at a time and each piece held against the file's bytes at its place: an
// unchanged big table then needs no buffer of its size (whose fresh pages
// cost more than the formatting), and a difference ends the comparison
// where it is met.
bool TextFileHolds(const TableGrid& g, const std::string& path) {
  const int fd = files::OpenReplaceTarget(path);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  const off_t fileSize = st.st_size;

  const std::vector<int32_t> saved = SavedColumns(g);
  constexpr size_t kPiece = 128 * 1024;
  std::string piece(kPiece, '\0'), onDisk(kPiece, '\0');
  size_t used = 0;
  off_t at = 0;
  auto same = [&] {
    if (used > size_t(fileSize - at)) return false;
    if (onDisk.size() < used) onDisk.resize(used);
    if (files::ReadFullAt(fd, onDisk.data(), used, at) != std::int64_t(used) || std::memcmp(onDisk.data(), piece.data(), used) != 0) return false;
    at += off_t(used);
    used = 0;
    return true;
  };
  for (int32_t r = kFirstRecordRow; r < g.Rows(); ++r) {
    if (!IsSavedRow(g, r)) continue;
    const size_t rowSize = RowBound(g, r, saved);
    if (used + rowSize > piece.size()) {
      if (used > 0 && !same()) return false;
      if (rowSize > piece.size()) piece.resize(rowSize);
    }
    used = size_t(PutRow(piece.data() + used, g, r, saved) - piece.data());
  }
  return (used == 0 || same()) && at == fileSize;
}

// The bytes of the attribute file for a grid.
void FormatAttributes(const TableGrid& g, std::string& att) {
  const std::vector<int32_t> saved = SavedColumns(g);
  att.clear();
  for (size_t i = 0; i < saved.size(); ++i) {
    const int32_t c = saved[i];
    std::string head;
    AppendHeader(head, g.Text(3, c));
    head += '/';
    AppendHeader(head, g.Text(4, c));
    head += '/';
    AppendHeader(head, g.Text(5, c));
    att += std::to_string(i + 1) + "," + head + "," + GetColType(g, c) + ", " +
           std::to_string(GetColWidth(g, c)) + " \r\n";
  }
}

// A big table is megabytes of text at every load and save. A buffer kept
// from the last one spares the system handing out, and zeroing, fresh pages
// each time, which costs more than the reading or formatting itself. It is
// borrowed by swapping, so a load or save that starts while another one
// yields to window events gets a buffer of its own.
class KeptBuffer {
 public:
  explicit KeptBuffer(std::string& home) : home_(home) { buf.swap(home_); }
  ~KeptBuffer() {
    if (buf.capacity() >= home_.capacity()) buf.swap(home_);
  }
  KeptBuffer(const KeptBuffer&) = delete;
  KeptBuffer& operator=(const KeptBuffer&) = delete;
  std::string buf;

 private:
  std::string& home_;
};
std::string gKeptText;  // the text file formatted by a save
std::string gKeptRead;  // the text file read by a load

// What the closing rewrite of a load knows: the bytes it read, and whether
// the text file would come out the same (then it is neither formatted nor
// written again).
struct ReadBack {
  const std::string* text = nullptr;
  const std::string* att = nullptr;  // nullptr: there was no attribute file
  bool textUnchanged = false;
};

// Writes the table files of a grid; the closing rewrite of a load leaves a
// file alone when it would get the bytes it already has.
// leaveSame: a text file that already holds the table's bytes is not
// replaced either; replaced, when given, tells whether a file was written.
int SaveTableImpl(TableGrid& g, const std::string& tableName, const ReadBack* closing = nullptr,
                  bool leaveSame = false, bool* replaced = nullptr) {
  // The change log lives in its own file; the log table is only its viewer
  // and is always written empty.
  if (&g == Tables().LogGrid && !closing) {
    g.SetRows(kFirstRecordRow + 1);
    if (g.Row > kFirstRecordRow) g.Row = kFirstRecordRow;
    DeleteRow(g, kFirstRecordRow);
  }

  KeptBuffer textBuffer(gKeptText);
  std::string& text = textBuffer.buf;
  std::string att;
  const std::string txtPath = TableTextFile(tableName);
  bool writeText = true;
  if (closing && closing->textUnchanged) {
    writeText = false;
  } else if (!closing && leaveSame && TextFileHolds(g, txtPath)) {
    writeText = false;
  } else {
    FormatText(g, text);
    writeText = !closing || *closing->text != text;
  }
  FormatAttributes(g, att);
  // The columns rarely change between saves; an attribute file that already
  // holds these bytes is not replaced (each replace waits for the disk).
  bool writeAtt;
  if (closing) {
    writeAtt = !closing->att || *closing->att != att;
  } else {
    std::string onDisk;
    writeAtt = files::ReadAll(TableAttributeFile(tableName), onDisk) != 0 || onDisk != att;
  }

  const std::string attPath = TableAttributeFile(tableName);
  // Both files must be writable before either is replaced: a new text file
  // beside an old attribute file would title its columns wrongly.
  std::string failedPath;
  int err = 0;
  if (writeText && (err = files::CanReplace(txtPath))) failedPath = txtPath;
  if (!err && writeAtt && (err = files::CanReplace(attPath))) failedPath = attPath;
  // Replaced whole, as every save is, but not flushed to disk: the work
  // folder is made again from the database file by every load, so its
  // tables never outlive a crash; what must reach the disk is the database
  // file, which its own save flushes.
  if (!err && writeText && (err = files::AtomicReplace(txtPath, text, false))) failedPath = txtPath;
  if (!err && writeAtt && (err = files::AtomicReplace(attPath, att, false))) failedPath = attPath;
  if (err) {
    RememberFileError(failedPath, "O", err);
    ShowFileError("Table " + tableName + " was not saved.");
    return err;
  }
  if (GetTableName(g) == tableName) MarkTableSaved(g);
  if (replaced) *replaced = writeText || writeAtt;
  return 0;
}

}  // namespace

KeptReadBuffer::KeptReadBuffer() { bytes.swap(gKeptRead); }

KeptReadBuffer::~KeptReadBuffer() {
  if (bytes.capacity() >= gKeptRead.capacity()) bytes.swap(gKeptRead);
}

namespace {

bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() <= 9 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string TableTextFile(const std::string& tableName) {
  return files::Resolve(files::JoinPath(StartUpValues().WorkDir, tableName + ".txt"));
}

std::string TableAttributeFile(const std::string& tableName) {
  return files::Resolve(files::JoinPath(StartUpValues().WorkDir, tableName + ".att"));
}

TableGrid& LoadTable(const std::string& tableName) {
  TableGrid& member = TableGridMember(tableName);
  // Built aside and moved in at the end: the old table stays whole for the
  // window events run during the load, and the new cells are allocated
  // before the old ones are freed, which a big table loads much faster.
  TableGrid g;
  ResetTableGrid(g, tableName);

  const std::string txtPath = TableTextFile(tableName);
  KeptReadBuffer readBuffer;
  std::string& bytes = readBuffer.bytes;
  if (int err = files::ReadAll(txtPath, bytes)) {
    RememberFileError(txtPath, "I", err);
    ShowFileError("Program terminationg.");
    platform::EndProgram(1, "table file " + tableName + " missing");
  }

  // Widths in characters of the data columns, kept here so that each value
  // is compared with a number and not with the text of row 2.
  std::vector<int32_t> widths(g.Cols(), 0);
  for (int32_t c = 2; c < g.Cols(); ++c) widths[c] = GetColWidth(g, c);
  // Lines have at most 30 fields and positions run to 30, so the column
  // limit is never met here; should it be, the load must still end.
  auto addColumn = [&] {
    const int32_t c = InsertColumn(g, g.Cols(), "", "T", 8);
    if (c == 0) return false;
    widths.resize(g.Cols(), 0);
    widths[c] = GetColWidth(g, c);
    return true;
  };

  // One row per line: the rows are reserved at once, not grown by copies;
  // so is the text: at most the file's bytes, and a row kind and a record
  // number a line.
  const size_t lineFeeds = CountLineFeeds(bytes);
  g.ReserveRows(static_cast<int32_t>(std::min<size_t>(lineFeeds + kFirstRecordRow + 2, INT32_MAX)));
  g.ReserveText(bytes.size() + (lineFeeds + 2) * (6 + std::to_string(lineFeeds + kFirstRecordRow + 2).size()));

  using Clock = std::chrono::steady_clock;
  auto lastYield = Clock::now();
  unsigned lineCount = 0;
  std::string stripped;
  Span fields[kMaxTableColumns];
  std::string_view texts[kMaxTableColumns + 2];
  std::string rewritten;
  int32_t underscored[kMaxTableColumns];
  char number[16];
  bool firstLine = true;
  const int32_t standardHeight = g.RowHeight(5);
  // The text file is written back only when its bytes would change: lines
  // ended by CR LF, no blank trimmed, no quote, every line with one field
  // per column.
  bool textUnchanged = true;
  int minFields = kMaxTableColumns, maxFields = 0;
  LineReader lines(bytes);
  Span line;
  bool crlf = false;
  while (lines.Next(line, crlf)) {
    // Long tables must not freeze the window; a yield per line would cost
    // more than the line, so it comes every few milliseconds.
    if ((++lineCount & 255) == 0) {
      auto now = Clock::now();
      if (now - lastYield >= std::chrono::milliseconds(5)) {
        platform::DoEvents();
        lastYield = Clock::now();
      }
    }
    SplitLine split = SplitFields(line.b, line.e, fields, kMaxTableColumns);
    if (split.count < 0) {
      stripped = StripQuotes(std::string(line.b, line.e));
      split = SplitFields(stripped.data(), stripped.data() + stripped.size(), fields, kMaxTableColumns);
      split.rewritten = true;
    }
    textUnchanged = textUnchanged && crlf && !split.rewritten;
    while (g.Cols() - 2 < split.count)
      if (!addColumn()) break;
    const int n = std::min(split.count, g.Cols() - 2);
    minFields = std::min(minFields, split.count);
    maxFields = std::max(maxFields, split.count);
    // A new record row at the end; the first line fills the free row 7 (its
    // record number stays 7).
    const auto made = std::to_chars(number, number + sizeof number, firstLine ? kFirstRecordRow : g.Rows());
    texts[0] = "Dxxxxx";
    texts[1] = std::string_view(number, static_cast<size_t>(made.ptr - number));
    int underscores = 0;
    for (int k = 0; k < n; ++k) {
      const Span t = TrimSpaces(fields[k]);
      if (t.b != fields[k].b || t.e != fields[k].e) textUnchanged = false;
      texts[k + 2] = std::string_view(t.b, static_cast<size_t>(t.e - t.b));
      if (t.underscore) underscored[underscores++] = k + 2;
      const int32_t c = k + 2;
      const int32_t len = static_cast<int32_t>(t.e - t.b);
      if (widths[c] < len) {
        SetColWidth(g, c, len);
        widths[c] = len;
      }
    }
    const int32_t row = firstLine ? kFirstRecordRow : g.Rows();
    if (firstLine) {
      for (int32_t c = 0; c < g.Cols(); ++c)
        g.SetText(kFirstRecordRow, c, c < n + 2 ? texts[c] : std::string_view());
      firstLine = false;
    } else {
      // The values are parts of the line (of the one with its quotes
      // stripped, if it had any): it is copied to the grid once.
      const bool fromStripped = !stripped.empty() && fields[0].b == stripped.data();
      g.AppendRowOfLine(fromStripped ? std::string_view(stripped)
                                     : std::string_view(line.b, static_cast<size_t>(line.e - line.b)),
                        texts, n + 2, standardHeight);
    }
    // A "_" stands for a ",": the value is rewritten where it now lies (the
    // same length, so no room is asked for).
    for (int i = 0; i < underscores; ++i) {
      const int32_t c = underscored[i];
      rewritten.assign(texts[c]);
      std::replace(rewritten.begin(), rewritten.end(), '_', ',');
      g.SetText(row, c, rewritten);
    }
  }

  std::string att;
  // Only a missing file means the table has no attributes: any other error
  // would lose the column names and end the load with a wrong message.
  const std::string attPath = TableAttributeFile(tableName);
  const int attErr = files::ReadAll(attPath, att);
  if (attErr != 0 && attErr != files::kFileNotFound) {
    RememberFileError(attPath, "I", attErr);
    ShowFileError("Program terminationg.");
    platform::EndProgram(1, "table file " + tableName + ".att unreadable");
  }
  const bool haveAtt = attErr == 0;
  if (haveAtt) {
    LineReader attLines(att);
    while (attLines.Next(line, crlf)) {
      std::string l(line.b, line.e);
      if (platform::Trim(l).empty()) continue;
      std::vector<std::string> f = SplitLimit(l + ",,,", ',', kMaxTableColumns);
      // Positions run from 1 to 30; anything else cannot name a column.
      const std::string posText = platform::Trim(f[0]);
      if (!AllDigits(posText)) continue;
      const int32_t pos = std::stoi(posText);
      if (pos < 1 || pos > kMaxTableColumns) continue;
      const int32_t c = pos + 1;
      while (g.Cols() <= c)
        if (!addColumn()) break;
      if (g.Cols() <= c) continue;
      // The last three "/" parts are the headers, however many parts there
      // are: a header never holds a "/", which the next load would split
      // into the other header rows.
      const std::string& head = f[1];
      size_t end = head.size();
      for (int i = 0; i < 3 && end != std::string::npos; ++i) {
        const size_t slash = end == 0 ? std::string::npos : head.rfind('/', end - 1);
        const size_t begin = slash == std::string::npos ? 0 : slash + 1;
        const std::string h = platform::Trim(head.substr(begin, end - begin));
        end = slash;
        if (h.empty()) continue;
        g.SetText(5 - i, c, h);
        g.RowHeight(5 - i) = g.RowHeight(5);
      }
      const std::string type = platform::Trim(f[2]);
      if (!type.empty()) SetColType(g, c, type);
      // A width that rounds to 0 would stop the column from being saved; one
      // past the 32-bit range is no width, and the values' width stays.
      const double w = Val(f[3]);
      const long long chars = RoundHalfEven(w);
      if (w > 0 && chars <= INT32_MAX) SetColWidth(g, c, static_cast<int32_t>(std::max(1LL, chars)));
    }
  }

  // Every column must be saved and every line must have had one field per
  // column, or the rewrite would add or drop fields.
  if (!firstLine) {
    const int32_t dataCols = g.Cols() - 2;
    textUnchanged = textUnchanged && minFields == dataCols && maxFields == dataCols &&
                    static_cast<int32_t>(SavedColumns(g).size()) == dataCols;
  }

  MarkTableSaved(g);
  member = std::move(g);
  ReadBack readBack{&bytes, haveAtt ? &att : nullptr, textUnchanged};
  SaveTableImpl(member, tableName, &readBack);
  return member;
}

int SaveTable(TableGrid& g, const std::string& tableName) { return SaveTableImpl(g, tableName); }

int SaveTableIfDifferent(TableGrid& g, const std::string& tableName, bool& replaced) {
  replaced = true;
  return SaveTableImpl(g, tableName, nullptr, true, &replaced);
}

void ReleaseTableBuffers() {
  std::string().swap(gKeptText);
  std::string().swap(gKeptRead);
}

std::string StripQuotes(const std::string& line) {
  // Quotes pair up in order: the 1st with the 2nd, the 3rd with the 4th...;
  // commas inside a pair go, an unpaired last quote is only removed.
  size_t quotes = std::count(line.begin(), line.end(), '"');
  std::string out;
  out.reserve(line.size());
  size_t seen = 0;
  bool inside = false;
  for (char ch : line) {
    if (ch == '"') {
      ++seen;
      inside = seen % 2 == 1 && seen < quotes;  // an opening quote with a partner
      continue;
    }
    if (ch == ',' && inside) continue;
    out += ch;
  }
  return out;
}

std::string EncodeTableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '/') {
      out += "/0";
    } else if (ch == ',') {
      out += "/1";
    } else if (u <= 15) {
      out += '/';
      out += static_cast<char>(u + 97);
    } else if (u <= 31) {
      out += '/';
      out += static_cast<char>(u + 65);
    } else {
      out += ch;
    }
  }
  return out;
}

namespace {
// The character a "/" pair stands for, or -1 when the pair is no escape.
int DecodePair(char code) {
  if (code == '0') return '/';
  if (code == '1') return ',';
  if (code >= 'a' && code <= 'p') return code - 'a';
  if (code >= 'A' && code <= 'P') return code - 'A';
  if (code >= 'Q' && code <= '`') return code - 65;
  return -1;
}
}  // namespace

std::string DecodeTableText(const std::string& text) {
  // Pairs are examined from the end of the text towards its start. A
  // decoded character is never an escape code itself, so the scan simply
  // continues before the pair it replaced.
  std::string rev;
  rev.reserve(text.size());
  for (size_t i = text.size(); i > 0;) {
    const int d = (i >= 2 && text[i - 2] == '/') ? DecodePair(text[i - 1]) : -1;
    if (d >= 0) {
      rev += static_cast<char>(d);
      i -= 2;
    } else {
      rev += text[i - 1];
      i -= 1;
    }
  }
  return std::string(rev.rbegin(), rev.rend());
}

std::string CheckUnderscores(const std::string& value) {
  if (value.find('_') == std::string::npos) return value;
  platform::MsgBox(platform::CrLines(
      {"Underscore character not allowed in text.", "All underscores will be replaced by a space."}));
  std::string out = value;
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

}  // namespace core
