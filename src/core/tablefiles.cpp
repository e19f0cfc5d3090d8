#include "core/tablefiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <functional>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/bytematch.h"
#include "core/filehelpers.h"
#include "core/filehelpers_state.h"
#include "core/numbers.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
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

// The bytes of the text file for a grid: the first bytes of text, as many
// as the answer says. The buffer is not cut to them: it is kept from save
// to save (KeptBuffer), and a std::string grown again zero-fills every byte
// it gains, which cost a big table's save as much as writing its file.
size_t FormatText(const TableGrid& g, std::string& text, std::vector<uint32_t>* starts = nullptr) {
  const std::vector<int32_t> saved = SavedColumns(g);
  if (starts) {
    starts->clear();
    starts->reserve(static_cast<size_t>(std::max(0, g.Rows() - kFirstRecordRow)) + 1);
  }

  // Written straight into a buffer: appending value by value through
  // std::string costs more than the whole rest of a save. Each row is
  // measured just before it is written, so the cells are read from memory
  // once.
  const size_t guess = saved.size() * 8 + 2;  // a row's bytes, guessed
  const size_t estimate = static_cast<size_t>(std::max(0, g.Rows() - kFirstRecordRow)) * guess;
  if (text.size() < estimate) text.resize(estimate);
  char* o = text.data();
  for (int32_t r = kFirstRecordRow; r < g.Rows(); ++r) {
    if (starts) starts->push_back(static_cast<uint32_t>(o - text.data()));
    if (!IsSavedRow(g, r)) continue;
    const size_t rowSize = RowBound(g, r, saved);
    const size_t used = o - text.data();
    if (used + rowSize > text.size()) {
      // Room for this row, the guess for every row after it and a quarter
      // more: one very long row (a 10 MB value) does not double the buffer,
      // and rows longer than guessed still grow it by steps in proportion.
      const size_t rest = static_cast<size_t>(g.Rows() - r - 1) * guess;
      text.resize(used + rowSize + rest + text.size() / 4);
      o = text.data() + used;
    }
    o = PutRow(o, g, r, saved);
  }
  if (starts) starts->push_back(static_cast<uint32_t>(o - text.data()));
  return static_cast<size_t>(o - text.data());
}

// Where each record row's line lies in a text file a save wrote (or a load
// found to hold the bytes a save would write), kept so that the next save
// of that grid writes the lines of the rows changed since then and copies
// the rest from the file as it is. It holds only while the file is the one
// written (the same file by its identity, size and time), the grid the same
// grid with the same rows and saved columns, and the grid's record of
// changed rows unbroken; anything else writes the whole file. The map keeps
// the file open: while it is open its inode cannot be given to another
// file, so a file at the path with the same inode is that very file, and
// its size and times tell whether it was written since.
struct TextFileMap {
  const TableGrid* grid = nullptr;
  std::string path;
  std::vector<int32_t> saved;
  std::vector<uint32_t> starts;  // a line start per record row, and the end of the file
  struct stat file {};
  int fd = -1;
  TextFileMap() = default;
  ~TextFileMap() {
    if (fd >= 0) ::close(fd);
  }
  TextFileMap(TextFileMap&& o) noexcept
      : grid(o.grid), path(std::move(o.path)), saved(std::move(o.saved)), starts(std::move(o.starts)), file(o.file),
        fd(std::exchange(o.fd, -1)) {}
  TextFileMap& operator=(TextFileMap&& o) noexcept {
    if (this != &o) {
      if (fd >= 0) ::close(fd);
      grid = o.grid;
      path = std::move(o.path);
      saved = std::move(o.saved);
      starts = std::move(o.starts);
      file = o.file;
      fd = std::exchange(o.fd, -1);
    }
    return *this;
  }
};
// A few tables at a time: the program's own, and the odd copy saved apart.
constexpr size_t kMostTextMaps = 16;
std::vector<TextFileMap> gTextMaps;

TextFileMap* MapOf(const TableGrid& g) {
  for (TextFileMap& m : gTextMaps)
    if (m.grid == &g) return &m;
  return nullptr;
}

void ForgetMap(const TableGrid& g) {
  gTextMaps.erase(std::remove_if(gTextMaps.begin(), gTextMaps.end(), [&](const TextFileMap& m) { return m.grid == &g; }),
                  gTextMaps.end());
}

// Whether the file at the map's path is still the file the map describes.
bool MapFileInPlace(const TextFileMap& m) {
  struct stat now, there;
  if (m.fd < 0 || ::fstat(m.fd, &now) != 0 || ::lstat(files::SystemPath(m.path).c_str(), &there) != 0) return false;
  return there.st_dev == m.file.st_dev && there.st_ino == m.file.st_ino && FileState::Of(now) == FileState::Of(m.file);
}

// Keeps the map of the text file just written (or found) for the grid, and
// starts the grid's record of changed rows again. A file past 4 GB, or one
// that cannot be looked at, keeps no map.
void KeepMap(TableGrid& g, const std::string& path, std::vector<uint32_t> starts) {
  ForgetMap(g);
  if (starts.size() != static_cast<size_t>(std::max(0, g.Rows() - kFirstRecordRow)) + 1) return;
  TextFileMap m;
  m.fd = files::OpenForReading(path, O_NOFOLLOW);
  if (m.fd < 0 || ::fstat(m.fd, &m.file) != 0 || !S_ISREG(m.file.st_mode) ||
      static_cast<uint64_t>(m.file.st_size) != starts.back())
    return;
  m.grid = &g;
  m.path = path;
  m.saved = SavedColumns(g);
  m.starts = std::move(starts);
  if (gTextMaps.size() >= kMostTextMaps) gTextMaps.erase(gTextMaps.begin());
  gTextMaps.push_back(std::move(m));
  g.TakeChangedRows();
}

// Whether the grid's map may serve its next save to path (WriteChangedRows
// still checks the file itself).
bool MapHolds(const TableGrid& g, const std::string& path) {
  const TextFileMap* m = MapOf(g);
  return m && g.ChangedRows() && m->path == path &&
         m->starts.size() == static_cast<size_t>(std::max(0, g.Rows() - kFirstRecordRow)) + 1;
}

// Whether the text file at path is the one the map describes and no record
// row changed since: it then holds the bytes a save would write.
bool UnchangedSinceMap(const TableGrid& g, const std::string& path) {
  if (!MapHolds(g, path)) return false;
  const TextFileMap& m = *MapOf(g);
  for (int32_t r : *g.ChangedRows())
    if (r >= kFirstRecordRow) return false;
  return m.saved == SavedColumns(g) && MapFileInPlace(m);
}

// Writes the text file of a grid from the one in place: the lines of the
// changed rows formatted anew, the rest copied as they are. 0 when written,
// -1 when the map does not hold (nothing written: the caller writes the
// whole file), else the error number.
int WriteChangedRows(TableGrid& g, const std::string& path) {
  TextFileMap* m = MapOf(g);
  const std::vector<int32_t>* changed = g.ChangedRows();
  if (!m || !changed || m->path != path || m->starts.size() != static_cast<size_t>(std::max(0, g.Rows() - kFirstRecordRow)) + 1 ||
      m->saved != SavedColumns(g))
    return -1;
  if (!MapFileInPlace(*m)) return -1;
  const int fd = m->fd;

  std::vector<int32_t> rows;
  for (int32_t r : *changed)
    if (r >= kFirstRecordRow && r < g.Rows()) rows.push_back(r);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

  const std::vector<int32_t>& saved = m->saved;
  std::vector<uint32_t>& starts = m->starts;
  files::ReplacingFile out;
  if (int err = out.Open(path, false)) return err;
  std::string line;
  uint64_t copiedTo = 0;  // the old file's bytes up to here are written
  int64_t shift = 0;      // how much longer the new file is so far
  std::vector<uint32_t> newStarts(starts);
  size_t next = 0;        // the first row whose start is not shifted yet
  for (int32_t r : rows) {
    const size_t i = static_cast<size_t>(r - kFirstRecordRow);
    const uint64_t oldStart = starts[i], oldEnd = starts[i + 1];
    bool readFailed = false;
    if (oldStart > copiedTo)
      if (int err = out.CopyRange(fd, int64_t(copiedTo), int64_t(oldStart - copiedTo), readFailed, m->path))
        return readFailed ? -1 : err;
    line.clear();
    if (IsSavedRow(g, r)) {
      line.resize(RowBound(g, r, saved));
      line.resize(static_cast<size_t>(PutRow(line.data(), g, r, saved) - line.data()));
      if (int err = out.Write(line.data(), line.size())) return err;
    }
    for (; next <= i; ++next) newStarts[next] = static_cast<uint32_t>(int64_t(starts[next]) + shift);
    shift += int64_t(line.size()) - int64_t(oldEnd - oldStart);
    copiedTo = oldEnd;
  }
  const uint64_t size = starts.back();
  bool readFailed = false;
  if (size > copiedTo)
    if (int err = out.CopyRange(fd, int64_t(copiedTo), int64_t(size - copiedTo), readFailed, m->path))
      return readFailed ? -1 : err;
  if (int64_t(size) + shift > int64_t(UINT32_MAX)) return -1;
  for (; next < starts.size(); ++next) newStarts[next] = static_cast<uint32_t>(int64_t(starts[next]) + shift);
  if (int err = out.Commit()) return err;
  KeepMap(g, path, std::move(newStarts));
  return 0;
}

// Replaces a file whole with the first bytes of a buffer, as AtomicReplace
// does with a whole string; not flushed (a work file).
int ReplaceWorkFile(const std::string& path, const std::string& bytes, size_t size) {
  files::ReplacingFile f;
  if (int err = f.Open(path, false)) return err;
  if (int err = f.Write(bytes.data(), size)) return err;
  return f.Commit();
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
    if (files::ReadAt(fd, onDisk.data(), used, at, path) != std::int64_t(used) ||
        std::memcmp(onDisk.data(), piece.data(), used) != 0)
      return false;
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
  static constexpr size_t kLargestKept = 8u << 20;
  explicit KeptBuffer(std::string& home) : home_(home) { buf.swap(home_); }
  ~KeptBuffer() {
    // A buffer grown for a table far larger than a cemetery's (one very long
    // imported value) is given back rather than held until the program ends.
    if (buf.capacity() > kLargestKept) return;
    if (buf.capacity() >= home_.capacity()) buf.swap(home_);
  }
  KeptBuffer(const KeptBuffer&) = delete;
  KeptBuffer& operator=(const KeptBuffer&) = delete;
  std::string buf;

 private:
  std::string& home_;
};
std::string gKeptText;  // the text file formatted by a save
std::string gKeptRead;  // the file a big read (the CSV import) read last

// What the closing rewrite of a load knows: the attribute file it read, and
// whether the text file would come out the same (then it is neither
// formatted nor written again). Otherwise the text file is written: its
// bytes cannot be the ones a save writes, as a file of those bytes (CR LF
// line ends, no quote, no blank at the edge of a value, as many fields on
// every line as there are saved columns) reads as unchanged. (The bytes
// read are the grid's text by now, a "_" in a value turned into a ",".)
struct ReadBack {
  const std::string* att = nullptr;  // nullptr: there was no attribute file
  bool textUnchanged = false;
  std::vector<uint32_t> lineStarts;  // with textUnchanged: each row's line start and the file's end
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
  bool changedRowsOnly = false;  // written below from the file in place
  size_t textSize = 0;
  std::vector<uint32_t> starts;
  if (closing && closing->textUnchanged) {
    writeText = false;
  } else if (!closing && leaveSame && UnchangedSinceMap(g, txtPath)) {
    writeText = false;
  } else if (!closing && leaveSame && TextFileHolds(g, txtPath)) {
    writeText = false;
  } else if (!closing && MapHolds(g, txtPath)) {
    changedRowsOnly = true;
  } else {
    textSize = FormatText(g, text, &starts);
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
  if (!err && changedRowsOnly) {
    err = WriteChangedRows(g, txtPath);
    if (err < 0) {
      // The file was not as its map said: written whole.
      ForgetMap(g);
      textSize = FormatText(g, text, &starts);
      changedRowsOnly = false;
      err = 0;
    }
    if (err) failedPath = txtPath;
  }
  if (!err && writeText && !changedRowsOnly && (err = ReplaceWorkFile(txtPath, text, textSize))) failedPath = txtPath;
  if (!err && writeAtt && (err = files::AtomicReplace(attPath, att, false))) failedPath = attPath;
  if (err) {
    RememberFileError(failedPath, "O", err);
    ShowFileError("Table " + tableName + " was not saved.");
    return err;
  }
  if (writeText && !changedRowsOnly) {
    KeepMap(g, txtPath, std::move(starts));
  } else if (closing && closing->textUnchanged) {
    KeepMap(g, txtPath, closing->lineStarts);
  }
  if (GetTableName(g) == tableName) MarkTableSaved(g);
  if (replaced) *replaced = writeText || writeAtt;
  return 0;
}

// The table texts the last unpack wrote, each with its file as written.
struct UnpackedText {
  struct stat file {};
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
};
std::vector<UnpackedText> gUnpackedTexts;
const StateResetRegistration kResetUnpackedTexts([] { gUnpackedTexts.clear(); });

// The kept bytes of the text file at path, taken out of the keep, when the
// file there is still the one the unpack wrote them into.
bool TakeUnpackedText(const std::string& path, UnpackedText& out) {
  if (gUnpackedTexts.empty()) return false;
  struct stat now;
  if (::lstat(files::SystemPath(path).c_str(), &now) != 0 || !S_ISREG(now.st_mode)) return false;
  for (auto it = gUnpackedTexts.begin(); it != gUnpackedTexts.end(); ++it) {
    if (!(FileState::Of(now) == FileState::Of(it->file)) || static_cast<uint64_t>(now.st_size) != it->size) continue;
    out = std::move(*it);
    gUnpackedTexts.erase(it);
    return true;
  }
  return false;
}

}  // namespace

void KeepUnpackedTableText(const struct stat& file, std::unique_ptr<char[]> bytes, size_t size) {
  // A pack that names a table twice writes the same file twice, perhaps
  // within one tick of the file times: only the last bytes are its own.
  std::erase_if(gUnpackedTexts, [&](const UnpackedText& t) {
    return t.file.st_dev == file.st_dev && t.file.st_ino == file.st_ino;
  });
  UnpackedText t;
  t.file = file;
  t.bytes = std::move(bytes);
  t.size = size;
  gUnpackedTexts.push_back(std::move(t));
}

void ForgetUnpackedTableTexts() { gUnpackedTexts.clear(); }

KeptReadBuffer::KeptReadBuffer() { bytes.swap(gKeptRead); }

KeptReadBuffer::~KeptReadBuffer() {
  if (bytes.capacity() >= gKeptRead.capacity()) bytes.swap(gKeptRead);
}

namespace {

bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() <= 9 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// --- the text file, read straight into the grid ------------------------------

// What a block of 64 bytes holds for the line scan, a bit a byte: its
// commas; its line ends; its "_" and double quotes; and its blanks, of
// which only those next to a separator matter (a value with a blank at
// either end is trimmed).
struct BlockBits {
  uint64_t commas;
  uint64_t lineEnds;
  uint64_t marks;
  uint64_t blanks;
};

#ifdef __SSE2__
inline uint64_t Bits16(__m128i m, int at) {
  return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))) << at;
}
#endif

inline BlockBits ScanBlock(const char* p) {
  BlockBits b = {0, 0, 0, 0};
#ifdef __SSE2__
  const __m128i comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  const __m128i under = _mm_set1_epi8('_'), quote = _mm_set1_epi8('"'), blank = _mm_set1_epi8(' ');
#pragma GCC unroll 4
  for (int at = 0; at < 64; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    b.commas |= Bits16(_mm_cmpeq_epi8(v, comma), at);
    b.lineEnds |= Bits16(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), at);
    b.marks |= Bits16(_mm_or_si128(_mm_cmpeq_epi8(v, under), _mm_cmpeq_epi8(v, quote)), at);
    b.blanks |= Bits16(_mm_cmpeq_epi8(v, blank), at);
  }
#else
  for (int i = 0; i < 64; ++i) {
    const char ch = p[i];
    const uint64_t bit = uint64_t(1) << i;
    if (ch == ',') b.commas |= bit;
    if (ch == '\r' || ch == '\n') b.lineEnds |= bit;
    if (ch == '_' || ch == '"') b.marks |= bit;
    if (ch == ' ') b.blanks |= bit;
  }
#endif
  return b;
}

// The bits set in m, counted in line (without the instruction for it, the
// compiler's count is a call).
inline int BitCount(uint64_t m) {
#ifdef __POPCNT__
  return __builtin_popcountll(m);
#else
  m -= (m >> 1) & 0x5555555555555555ull;
  m = (m & 0x3333333333333333ull) + ((m >> 2) & 0x3333333333333333ull);
  m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((m * 0x0101010101010101ull) >> 56);
#endif
}

// How many bytes of a buffer are c, 16 at a time (a memchr a line would
// stop at every line).
size_t CountByte(const char* p, size_t n, char c) {
  size_t count = 0, i = 0;
#ifdef __SSE2__
  const __m128i want = _mm_set1_epi8(c);
  while (n - i >= 16) {
    // Byte counters that cannot overflow in 255 rounds.
    __m128i counts = _mm_setzero_si128();
    const size_t stop = i + std::min<size_t>((n - i) / 16, 255) * 16;
    for (; i < stop; i += 16)
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), want));
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < n; ++i) count += p[i] == c;
  return count;
}

// Reads a table's text file into its grid's text and makes a record row of
// every line, the values being cells where they lie in the bytes read (the
// row kinds and record numbers go after them). One pass over the bytes, 64
// at a time, finds the line ends and separators; a line is read as
// LineReader and SplitFields read it, which the quoted lines still go
// through (after StripQuotes).
class TextFileRows {
 public:
  TextFileRows(TableGrid& g, std::vector<int32_t>& maxLens, const std::function<bool()>& addColumn)
      : g_(g), maxLens_(maxLens), addColumn_(addColumn) {}

  // Reads the file; 0 or the error number.
  int Read(const std::string& path) {
    size_t size = 0;
    // Room past the bytes: the last block is read whole (its bytes past the
    // end unused), and row kinds and record numbers follow the text; their
    // room is a guess here, grown when it falls short.
    auto room = [&](size_t n) { return g_.TextRoom(n + 64 + n / 8 + 256); };
    UnpackedText unpacked;
    if (TakeUnpackedText(path, unpacked)) {
      // The bytes the unpack has just written there: the file is not read back.
      size = unpacked.size;
      if (size > 0) std::memcpy(room(size), unpacked.bytes.get(), size);
    } else if (const int err = files::ReadAllInto(path, room, size)) {
      return err;
    }
    begin_ = g_.TakeText(size);
    end_ = begin_ + size;
    base_ = g_.TakenText(0);
    return 0;
  }

  // The row count as the line ends tell it: the cells reserved for the
  // rows are memory held as long as the table. Lines ended by a lone CR
  // among others are not counted; for them the reservation is made again
  // from the lines read.
  int32_t CountRows() const {
    size_t ends = CountByte(base_ + begin_, end_ - begin_, '\n');
    if (ends == 0) ends = CountByte(base_ + begin_, end_ - begin_, '\r');
    return static_cast<int32_t>(std::min<size_t>(ends + 1, INT32_MAX / 2));
  }

  // rowsGuess: rows to reserve room for once the first line has given the
  // columns (their cells are reserved at once, not grown by copies).
  void MakeRows(int32_t rowsGuess) {
    rowsGuess_ = rowsGuess;
    standardHeight_ = g_.RowHeight(5);
    lastYield_ = Clock::now();
    lineStart_ = begin_;
    ends_[0] = static_cast<uint32_t>(begin_ - 1);
    size_t at = begin_;
    bool afterSeparator = true;  // the start of the file begins a line
    while (at < end_) {
      const char* p = base_ + at;
      BlockBits bits = ScanBlock(p);
      const size_t valid = end_ - at;
      // A blank next to a separator, or to the start or end of the text,
      // may be trimmed away: its line is looked at closely.
      bool separatorNext = true;  // the byte after the block (the end counts)
      if (valid > 64) {
        separatorNext = p[64] == ',' || p[64] == '\r' || p[64] == '\n';
      } else if (valid < 64) {
        const uint64_t keep = (uint64_t(1) << valid) - 1;
        bits.commas &= keep;
        bits.lineEnds &= keep;
        bits.marks &= keep;
        bits.blanks &= keep;
      }
      const uint64_t separators = bits.commas | bits.lineEnds;
      uint64_t beforeSeparator = (separators >> 1) | (uint64_t(separatorNext) << 63);
      if (valid < 64) beforeSeparator |= uint64_t(1) << (valid - 1);
      const uint64_t edgeBlanks = bits.blanks & ((separators << 1) | uint64_t(afterSeparator) | beforeSeparator);
      afterSeparator = (separators >> 63) != 0;
      const uint64_t special = bits.lineEnds | bits.marks | edgeBlanks;
      // The commas are stored a run at a time (StoreCommas: a loop a comma
      // would cost a mispredicted exit a block); the few other marks (line
      // ends, "_", quotes, blanks at an edge) are taken one by one, each
      // after the run of commas before it.
      uint64_t commas = bits.commas;
      for (uint64_t rest = special;; rest &= rest - 1) {
        const uint64_t before = rest ? (rest & (~rest + 1)) - 1 : ~uint64_t(0);
        if (const uint64_t run = commas & before) {
          StoreCommas(run, static_cast<uint32_t>(at));
          commas &= ~before;
        }
        if (!rest) break;
        const size_t q = at + static_cast<size_t>(__builtin_ctzll(rest));
        const char ch = base_[q];
        if (ch == '_') {
          underscores_ |= uint32_t(1) << commas_;
          if (underscoreCount_ < kUnderscoresKept) {
            underscoreAt_[underscoreCount_] = static_cast<uint32_t>(q);
            underscoreField_[underscoreCount_] = static_cast<uint8_t>(commas_);
          }
          ++underscoreCount_;
        } else if (ch == '"') {
          quoted_ = true;
        } else if (ch == ' ') {
          blankAtEdge_ = true;
        } else if (q >= lineStart_) {  // not the LF of a CR LF
          const bool crlf = ch == '\r' && q + 1 < end_ && base_[q + 1] == '\n';
          EndLine(q, crlf);
          lineStart_ = crlf ? q + 2 : q + 1;
          ends_[0] = static_cast<uint32_t>(lineStart_ - 1);
        }
      }
      at += 64;
    }
    // A final line without a line end is still a line.
    if (lineStart_ < end_) EndLine(end_, false);
  }

  bool TextUnchanged() const { return textUnchanged_; }
  // Each row's line start in the file and the file's end (a file past 4 GB
  // gives none).
  std::vector<uint32_t> TakeLineStarts() {
    std::vector<uint32_t> starts;
    if (end_ - begin_ > UINT32_MAX) return starts;
    starts.swap(lineStarts_);
    if (starts.empty()) starts.push_back(0);  // the free row 7 of an empty table
    starts.push_back(static_cast<uint32_t>(end_ - begin_));
    return starts;
  }
  bool AnyLine() const { return !firstLine_; }
  int MinFields() const { return minFields_; }
  int MaxFields() const { return maxFields_; }

 private:
  using Clock = std::chrono::steady_clock;

  // The grid's text may have moved (a realloc).
  void Rebase() { base_ = g_.TakenText(0); }

  // Stores the commas of a block (bits of m, the block at from) as the
  // line's next separators. A value has at most 29 separators before it:
  // the commas past them are read as part of the 30th value, which is then
  // written with "_" in their place.
  void StoreCommas(uint64_t m, uint32_t from) {
    // Eight slots a round, written whether or not a comma is left for them
    // (the room past the count is there for it): the slots do not wait on
    // one another, only on the clearing of the lowest bit.
    uint32_t* out = ends_ + commas_ + 1;
    commas_ += BitCount(m);
    auto slot = [&](int i) {
      out[i] = from + static_cast<uint32_t>(__builtin_ctzll(m | (uint64_t(1) << 63)));
      m &= m - 1;
    };
    while (m) {
      slot(0), slot(1), slot(2), slot(3), slot(4), slot(5), slot(6), slot(7);
      out += 8;
    }
    if (commas_ > kMaxTableColumns - 1) {
      commas_ = kMaxTableColumns - 1;
      rewritten_ = true;
    }
  }

  // A line with a double quote: its quotes stripped (StripQuotes), the rest
  // put after the text, and split there.
  void SplitQuoted(size_t lineEnd) {
    const std::string stripped = StripQuotes(std::string(base_ + lineStart_, lineEnd - lineStart_));
    std::memcpy(g_.TextRoom(stripped.size()), stripped.data(), stripped.size());
    const uint32_t off = g_.TakeText(stripped.size());
    Rebase();
    const char* b = base_ + off;
    Span fields[kMaxTableColumns];
    const SplitLine split = SplitFields(b, b + stripped.size(), fields, kMaxTableColumns);
    commas_ = split.count - 1;
    underscores_ = 0;
    ends_[0] = off - 1;
    for (int i = 0; i < split.count; ++i) {
      ends_[i + 1] = static_cast<uint32_t>(fields[i].e - base_);
      if (fields[i].underscore) underscores_ |= uint32_t(1) << i;
    }
  }

  void EndLine(size_t lineEnd, bool crlf) {
    // Where the row's line lies in the file, for the map a save keeps.
    lineStarts_.push_back(static_cast<uint32_t>(lineStart_ - begin_));
    // Long tables must not freeze the window; a yield per line would cost
    // more than the line, so it comes every few milliseconds.
    if ((++lineCount_ & 255) == 0) {
      auto now = Clock::now();
      if (now - lastYield_ >= std::chrono::milliseconds(5)) {
        platform::DoEvents();
        lastYield_ = Clock::now();
      }
    }
    bool trim = blankAtEdge_;
    if (quoted_) {
      SplitQuoted(lineEnd);
      rewritten_ = true;
      trim = true;
    } else {
      ends_[commas_ + 1] = static_cast<uint32_t>(lineEnd);
    }
    const int count = commas_ + 1;
    textUnchanged_ = textUnchanged_ && crlf && !rewritten_;
    if (g_.Cols() - 2 < count) {
      while (g_.Cols() - 2 < count)
        if (!addColumn_()) break;
      Rebase();
    }
    const int n = std::min(count, g_.Cols() - 2);
    minFields_ = std::min(minFields_, count);
    maxFields_ = std::max(maxFields_, count);

    // A new record row at the end; the first line takes the place of the
    // free row 7 (its record number stays 7).
    int32_t height = standardHeight_;
    if (firstLine_) {
      height = g_.RowHeight(kFirstRecordRow);
      g_.SetRows(kFirstRecordRow);
      g_.ReserveRows(rowsGuess_);
      firstLine_ = false;
    } else if (g_.Rows() >= rowsGuess_) {
      const double linesRead = g_.Rows() - kFirstRecordRow;
      const double more = linesRead * double(end_ - lineEnd) / double(lineEnd + 1 - begin_) * 1.02 + 16;
      rowsGuess_ = static_cast<int32_t>(std::min<double>(g_.Rows() + more, INT32_MAX / 2));
      g_.ReserveRows(rowsGuess_);
    }
    // A "_" stands for a ",": rewritten where the value lies in the bytes
    // read (each one the scan met, unless there were many or the value is
    // a copy), before the values are copied into the grid.
    if (!quoted_ && underscoreCount_ <= kUnderscoresKept) {
      char* text = g_.TakenText(0);
      for (int i = 0; i < underscoreCount_; ++i)
        if (underscoreField_[i] < n) text[underscoreAt_[i]] = ',';
    } else {
      char* text = g_.TakenText(0);
      for (uint32_t u = underscores_ & ((uint64_t(1) << n) - 1); u; u &= u - 1) {
        const int k = __builtin_ctz(u);
        // Counted in 32 bits, as the ends are: a line at the very start
        // of the bytes has ends_[0] one before it, wrapped.
        const uint32_t b = ends_[k] + 1;
        std::replace(text + b, text + ends_[k + 1], '_', ',');
      }
    }
    // The row's text is at most its values with the separators between
    // them, after its kind and record number.
    constexpr size_t kKindRoom = 6 + 16;
    const size_t most = static_cast<uint32_t>(ends_[n] - ends_[0]) + kKindRoom;
    if (most <= TableGrid::kMostRowBytes)
      WriteRow(n, trim, height, most);
    else
      WriteLongRow(n, trim, height);

    commas_ = 0;
    underscores_ = 0;
    underscoreCount_ = 0;
    quoted_ = false;
    blankAtEdge_ = false;
    rewritten_ = false;
  }

  // Writes the row of the line's first n values straight into the grid,
  // the kind and record number first: its text has at most `most` bytes.
  void WriteRow(int n, bool trim, int32_t height, size_t most) {
    const TableGrid::RowRoom row = g_.BeginRow(most);
    char* const o = row.text;
    uint16_t* const e = row.ends;
    std::memcpy(o, "Dxxxxx", 6);
    const int32_t number = g_.Rows();
    if (number != numberOf_ + 1 || !NextNumber()) {
      numberLen_ = static_cast<uint32_t>(std::to_chars(number_, number_ + sizeof number_, number).ptr - number_);
    }
    numberOf_ = number;
    std::memcpy(o + 6, number_, sizeof number_);  // the room has 16 bytes past any text
    auto end = 6 + numberLen_;
    e[0] = 6;
    e[1] = static_cast<uint16_t>(end);
    const char* const from = base_;
    int32_t* const maxLens = maxLens_.data();
    // Most values are short: 16 bytes go whole, whatever their length, even
    // none (the bytes read and the grid's text both have kTextReadAhead
    // bytes of room past any value; the bytes past this one are written
    // over by the next, or lie past the row), where a copy of each length
    // would cost a call a value and a branch on the length a missed guess.
    static_assert(TableGrid::kTextReadAhead >= 16);
    auto put = [&](int k, uint32_t b, uint32_t len) {
      if (len <= 16) [[likely]] {
        char block[16];
        __builtin_memcpy(block, from + b, 16);
        __builtin_memcpy(o + end, block, 16);
      } else {
        std::memcpy(o + end, from + b, len);
      }
      end += len;
      e[k + 2] = static_cast<uint16_t>(end);
    };
    if (!trim) {
      int k = 0;
#ifdef __SSE2__
      // Four values at a time: where each starts (one past the separator
      // before it), its length, and the longest value of its column.
      const __m128i one = _mm_set1_epi32(1);
      for (; k + 4 <= n; k += 4) {
        const __m128i b = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ends_ + k)), one);
        const __m128i len = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ends_ + k + 1)), b);
        const __m128i was = _mm_loadu_si128(reinterpret_cast<const __m128i*>(maxLens + k));
        const __m128i longer = _mm_cmpgt_epi32(len, was);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(maxLens + k),
                         _mm_or_si128(_mm_and_si128(longer, len), _mm_andnot_si128(longer, was)));
        alignas(16) uint32_t bs[4], lens[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(bs), b);
        _mm_store_si128(reinterpret_cast<__m128i*>(lens), len);
        put(k, bs[0], lens[0]);
        put(k + 1, bs[1], lens[1]);
        put(k + 2, bs[2], lens[2]);
        put(k + 3, bs[3], lens[3]);
      }
#endif
      for (; k < n; ++k) {
        const uint32_t b = ends_[k] + 1;
        const uint32_t len = ends_[k + 1] - b;
        maxLens[k] = std::max(maxLens[k], static_cast<int32_t>(len));
        put(k, b, len);
      }
    } else {
      for (int k = 0; k < n; ++k) {
        // In 32 bits, as the ends are (ends_[0] may be one before 0).
        uint32_t b = ends_[k] + 1;
        uint32_t f = ends_[k + 1];
        const uint32_t b0 = b, f0 = f;
        while (b < f && from[b] == ' ') ++b;
        while (f > b && from[f - 1] == ' ') --f;
        if (b != b0 || f != f0) textUnchanged_ = false;
        maxLens[k] = std::max(maxLens[k], static_cast<int32_t>(f - b));
        put(k, b, f - b);
      }
    }
    for (int32_t c = n + 2; c < g_.Cols(); ++c) e[c] = static_cast<uint16_t>(end);
    g_.EndRow(height);
  }

  // The record number of the row before, counted on by one in its digits
  // (a conversion a row costs more); false when all its digits are 9.
  bool NextNumber() {
    for (uint32_t i = numberLen_; i-- > 0;) {
      if (number_[i] != '9') {
        ++number_[i];
        return true;
      }
      number_[i] = '0';
    }
    return false;
  }

  // A row too long for a row's room: its kind and record number are put
  // after the bytes read, and the row is made of spans of them.
  void WriteLongRow(int n, bool trim, int32_t height) {
    char* o = g_.TextRoom(6 + 16);
    std::memcpy(o, "Dxxxxx", 6);
    const auto made = std::to_chars(o + 6, o + 6 + 16, g_.Rows());
    const auto kindLen = static_cast<uint32_t>(made.ptr - o);
    const uint32_t kindOff = g_.TakeText(kindLen);
    Rebase();
    TableGrid::TextSpan cells[kMaxTableColumns + 2];
    cells[0] = {kindOff, 6};
    cells[1] = {kindOff + 6, kindLen - 6};
    int32_t* maxLens = maxLens_.data();
    for (int k = 0; k < n; ++k) {
      uint32_t b = ends_[k] + 1;
      uint32_t f = ends_[k + 1];
      if (trim) {
        const uint32_t b0 = b, f0 = f;
        while (b < f && base_[b] == ' ') ++b;
        while (f > b && base_[f - 1] == ' ') --f;
        if (b != b0 || f != f0) textUnchanged_ = false;
      }
      cells[k + 2] = {b, f - b};
      maxLens[k] = std::max(maxLens[k], static_cast<int32_t>(f - b));
    }
    g_.AppendRowOfSpans(cells, n + 2, height);
  }

  TableGrid& g_;
  std::vector<int32_t>& maxLens_;  // the longest value of each data column
  const std::function<bool()>& addColumn_;
  const char* base_ = nullptr;     // the grid's text
  size_t begin_ = 0, end_ = 0;     // the bytes read, in it
  size_t lineStart_ = 0;
  // The line under way: where its values end (ends_[0] is one before its
  // start, the separators follow; a value starts one past the end before
  // it, counted in 32 bits, so a line at offset 0 has ends_[0] wrapped to
  // the top and its first value still at 0); a block of commas is stored whole,
  // eight slots at a time, before the count is cut to 29, hence the room
  // for 64 and more.
  uint32_t ends_[kMaxTableColumns + 64 + 8 + 1];
  int commas_ = 0;
  uint32_t underscores_ = 0;  // bit k: value k holds a "_"
  // Where the line's first few "_" are, and in which value.
  static constexpr int kUnderscoresKept = 32;
  int underscoreCount_ = 0;
  uint32_t underscoreAt_[kUnderscoresKept];
  uint8_t underscoreField_[kUnderscoresKept];
  bool quoted_ = false;
  bool blankAtEdge_ = false;
  bool rewritten_ = false;  // the 30th value swallowed commas

  bool firstLine_ = true;
  bool textUnchanged_ = true;
  std::vector<uint32_t> lineStarts_;
  int minFields_ = kMaxTableColumns, maxFields_ = 0;
  int32_t standardHeight_ = 0;
  int32_t rowsGuess_ = 0;
  // The last record number written and its digits.
  int32_t numberOf_ = -2;
  char number_[16] = {};
  uint32_t numberLen_ = 0;
  unsigned lineCount_ = 0;
  Clock::time_point lastYield_;
};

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

  // Lines have at most 30 fields and positions run to 30, so the column
  // limit is never met here; should it be, the load must still end.
  const std::function<bool()> addColumn = [&] { return InsertColumn(g, g.Cols(), "", "T", 8) != 0; };
  // The longest value of each data column; the widths are set once all
  // lines are read (a value may only widen its column).
  std::vector<int32_t> maxLens(kMaxTableColumns, 0);

  const std::string txtPath = TableTextFile(tableName);
  TextFileRows rows(g, maxLens, addColumn);
  if (int err = rows.Read(txtPath)) {
    RememberFileError(txtPath, "I", err);
    ShowFileError("Program terminationg.");
    platform::EndProgram(1, "table file " + tableName + " missing");
  }
  rows.MakeRows(rows.CountRows() + kFirstRecordRow + 1);
  for (int32_t c = 2; c < g.Cols(); ++c)
    if (maxLens[c - 2] > GetColWidth(g, c)) SetColWidth(g, c, maxLens[c - 2]);
  // The text file is written back only when its bytes would change: lines
  // ended by CR LF, no blank trimmed, no quote, every line with one field
  // per column.
  bool textUnchanged = rows.TextUnchanged();
  Span line;
  bool crlf = false;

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
  if (rows.AnyLine()) {
    const int32_t dataCols = g.Cols() - 2;
    textUnchanged = textUnchanged && rows.MinFields() == dataCols && rows.MaxFields() == dataCols &&
                    static_cast<int32_t>(SavedColumns(g).size()) == dataCols;
  }

  MarkTableSaved(g);
  // Last, as it gives back the room the text has past its end.
  g.ReleaseTakenText();
  member = std::move(g);
  ReadBack readBack{haveAtt ? &att : nullptr, textUnchanged, {}};
  if (textUnchanged) readBack.lineStarts = rows.TakeLineStarts();
  SaveTableImpl(member, tableName, &readBack);
  return member;
}

int SaveTable(TableGrid& g, const std::string& tableName) { return SaveTableImpl(g, tableName); }

void ForgetTableFileMaps() { gTextMaps.clear(); }

bool SavesChangedRowsOnly(const TableGrid& g, const std::string& tableName) {
  const std::string path = TableTextFile(tableName);
  return MapHolds(g, path) && MapOf(g)->saved == SavedColumns(g) && MapFileInPlace(*MapOf(g));
}

int SaveTableIfDifferent(TableGrid& g, const std::string& tableName, bool& replaced) {
  replaced = true;
  return SaveTableImpl(g, tableName, nullptr, true, &replaced);
}

void ReleaseTableBuffers() {
  ForgetUnpackedTableTexts();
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

// A table file line loses its double quotes when read and reads "_" back
// as ","; so neither may be left in an encoded text, nor be the code of an
// escape (code 30 would be "/_" by its neighbours' rule).
std::string EncodeTableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '/') {
      out += "/0";
    } else if (ch == ',') {
      out += "/1";
    } else if (ch == '"') {
      out += "/2";  // a table file line loses its double quotes when read
    } else if (ch == '_') {
      out += "/4";  // a table file reads "_" back as ","
    } else if (u == 30) {
      out += "/3";  // its pair by the rule below would be "/_", and "_" is no stored character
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
  if (code == '2') return '"';
  if (code == '3') return 30;
  if (code == '4') return '_';
  // Code 30 was once written as "/_", which a table file reads back as "/,".
  if (code == ',') return 30;
  if (code >= 'a' && code <= 'p') return code - 'a';
  if (code >= 'A' && code <= 'P') return code - 'A';
  if (code >= 'Q' && code <= '`') return code - 65;
  return -1;
}
}  // namespace

std::string DecodeTableText(const std::string& text) {
  std::string out;
  DecodeTableTextInto(text, out);
  return out;
}

void DecodeTableTextInto(std::string_view text, std::string& out) {
  // Pairs are examined from the end of the text towards its start. A
  // decoded character is never an escape code itself, so the scan simply
  // continues before the pair it replaced. The decoded text is never
  // longer: it is written from the end of a buffer of the text's size.
  out.resize(text.size());
  size_t at = text.size();
  for (size_t i = text.size(); i > 0;) {
    const int d = (i >= 2 && text[i - 2] == '/') ? DecodePair(text[i - 1]) : -1;
    if (d >= 0) {
      out[--at] = static_cast<char>(d);
      i -= 2;
    } else {
      out[--at] = text[i - 1];
      i -= 1;
    }
  }
  out.erase(0, at);
}

std::string UnderscoreWarning() {
  return platform::CrLines({"Underscore character not allowed in text.", "All underscores will be replaced by a space."});
}

std::string CheckUnderscores(const std::string& value) {
  if (value.find('_') == std::string::npos) return value;
  platform::MsgBox(UnderscoreWarning());
  std::string out = value;
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

}  // namespace core
