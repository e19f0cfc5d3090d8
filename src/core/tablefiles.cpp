#include "core/tablefiles.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>

#include "core/filehelpers.h"
#include "core/numbers.h"
#include "core/state.h"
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
};

Span TrimSpaces(const char* b, const char* e) {
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  return {b, e};
}

// Splits at "," into at most `max` fields; the last one takes the rest.
int SplitFields(const char* b, const char* e, Span* out, int max) {
  int n = 0;
  for (;;) {
    if (n == max - 1) {
      out[n++] = {b, e};
      return n;
    }
    const char* c = static_cast<const char*>(std::memchr(b, ',', e - b));
    if (!c) {
      out[n++] = {b, e};
      return n;
    }
    out[n++] = {b, c};
    b = c + 1;
  }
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
  bool Next(Span& line) {
    if (p_ >= end_) return false;
    // The next LF is remembered: a file whose lines end in a lone CR would
    // otherwise be searched to its end for every line.
    if (nl_ < p_) {
      nl_ = static_cast<const char*>(std::memchr(p_, '\n', end_ - p_));
      if (!nl_) nl_ = end_;
    }
    const char* cr = static_cast<const char*>(std::memchr(p_, '\r', nl_ - p_));
    if (cr) {
      line = {p_, cr};
      p_ = (cr + 1 < end_ && cr[1] == '\n') ? cr + 2 : cr + 1;
    } else {
      line = {p_, nl_};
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
  auto& s = G();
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

void AppendValue(std::string& out, const std::string& v, char comma) {
  const char* b = v.data();
  const char* e = b + v.size();
  const char* run = b;
  for (const char* q = b; q < e; ++q) {
    if (!kValueChars.special[static_cast<unsigned char>(*q)]) continue;
    out.append(run, q);
    if (*q == ',') out += comma;
    else if (*q != '"') out += ' ';
    run = q + 1;
  }
  out.append(run, e);
}

int SaveTableImpl(TableGrid& g, const std::string& tableName, bool closingRewrite) {
  // The change log lives in its own file; the log table is only its viewer
  // and is always written empty.
  if (&g == G().LogGrid && !closingRewrite) {
    g.SetRows(kFirstRecordRow + 1);
    if (g.Row > kFirstRecordRow) g.Row = kFirstRecordRow;
    DeleteRow(g, kFirstRecordRow);
  }

  std::vector<int32_t> saved;
  for (int32_t c = 2; c < g.Cols(); ++c)
    if (GetColWidth(g, c) > 0) saved.push_back(c);

  size_t size = 0;
  for (int32_t r = kFirstRecordRow; r < g.Rows(); ++r) {
    const std::string& kind = g.TextMatrix(r, 0);
    if (kind.empty() || kind[0] != 'D') continue;
    size += saved.size() + 2;
    for (int32_t c : saved) size += g.TextMatrix(r, c).size();
  }
  std::string text;
  text.reserve(size);
  for (int32_t r = kFirstRecordRow; r < g.Rows(); ++r) {
    const std::string& kind = g.TextMatrix(r, 0);
    if (kind.empty() || kind[0] != 'D') continue;
    for (size_t i = 0; i < saved.size(); ++i) {
      if (i) text += ',';
      AppendValue(text, g.TextMatrix(r, saved[i]), '_');
    }
    text += "\r\n";
  }

  std::string att;
  for (size_t i = 0; i < saved.size(); ++i) {
    const int32_t c = saved[i];
    // A "," in a header would move the type and width into other fields.
    std::string head;
    AppendValue(head, g.TextMatrix(3, c), ' ');
    head += '/';
    AppendValue(head, g.TextMatrix(4, c), ' ');
    head += '/';
    AppendValue(head, g.TextMatrix(5, c), ' ');
    att += std::to_string(i + 1) + "," + head + "," + GetColType(g, c) + ", " +
           std::to_string(GetColWidth(g, c)) + " \r\n";
  }

  auto T1 = std::chrono::steady_clock::now();
  const std::string txtPath = TableTextFile(tableName);
  const std::string attPath = TableAttributeFile(tableName);
  // Both files must be writable before either is replaced: a new text file
  // beside an old attribute file would title its columns wrongly.
  std::string failedPath = txtPath;
  int err = files::CanReplace(txtPath);
  if (!err) {
    failedPath = attPath;
    err = files::CanReplace(attPath);
  }
  if (!err) {
    failedPath = txtPath;
    err = files::AtomicReplace(txtPath, text);
  }
  if (!err) {
    failedPath = attPath;
    err = files::AtomicReplace(attPath, att);
  }
  fprintf(stderr, "  write %.1f\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now()-T1).count());
  if (err) {
    RememberFileError(failedPath, "O", err);
    ShowFileError("Table " + tableName + " was not saved.");
    return err;
  }
  if (GetTableName(g) == tableName) MarkTableSaved(g);
  return 0;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() <= 9 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string TableTextFile(const std::string& tableName) {
  return files::Resolve(files::JoinPath(G().WorkDir, tableName + ".txt"));
}

std::string TableAttributeFile(const std::string& tableName) {
  return files::Resolve(files::JoinPath(G().WorkDir, tableName + ".att"));
}

TableGrid& LoadTable(const std::string& tableName) {
  auto T0 = std::chrono::steady_clock::now();
  auto ms = [&]{ return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now()-T0).count(); };
  TableGrid& g = NewTableGrid(tableName);
  fprintf(stderr, "new %.1f\n", ms());

  const std::string txtPath = TableTextFile(tableName);
  std::string bytes;
  if (int err = files::ReadAll(txtPath, bytes)) {
    RememberFileError(txtPath, "I", err);
    ShowFileError("Program terminationg.");
    platform::EndProgram(1, "table file " + tableName + " missing");
  }

  // Widths in characters of the data columns, kept here so that each value
  // is compared with a number and not with the text of row 2.
  std::vector<int32_t> widths(g.Cols(), 0);
  for (int32_t c = 2; c < g.Cols(); ++c) widths[c] = GetColWidth(g, c);
  auto addColumn = [&] {
    int32_t c = InsertColumn(g, g.Cols(), "", "T", 8);
    widths.resize(g.Cols(), 0);
    widths[c] = GetColWidth(g, c);
  };

  using Clock = std::chrono::steady_clock;
  auto lastYield = Clock::now();
  unsigned lineCount = 0;
  std::string stripped;
  Span fields[kMaxTableColumns];
  LineReader lines(bytes);
  Span line;
  while (lines.Next(line)) {
    // Long tables must not freeze the window; a yield per line would cost
    // more than the line, so it comes every few milliseconds.
    if ((++lineCount & 255) == 0) {
      auto now = Clock::now();
      if (now - lastYield >= std::chrono::milliseconds(5)) {
        platform::DoEvents();
        lastYield = Clock::now();
      }
    }
    if (std::memchr(line.b, '"', line.e - line.b)) {
      stripped = StripQuotes(std::string(line.b, line.e));
      line = {stripped.data(), stripped.data() + stripped.size()};
    }
    const int n = SplitFields(line.b, line.e, fields, kMaxTableColumns);
    while (g.Cols() - 2 < n) addColumn();
    InsertRow(g, g.Rows() - 1, "D");
    const int32_t r = g.Rows() - 1;
    for (int k = 0; k < n; ++k) {
      const int32_t c = k + 2;
      Span t = TrimSpaces(fields[k].b, fields[k].e);
      std::string& cell = g.TextMatrix(r, c);
      cell.assign(t.b, t.e);
      if (std::memchr(t.b, '_', t.e - t.b)) std::replace(cell.begin(), cell.end(), '_', ',');
      const int32_t len = static_cast<int32_t>(t.e - t.b);
      if (widths[c] < len) {
        SetColWidth(g, c, len);
        widths[c] = len;
      }
    }
  }

  fprintf(stderr, "parsed %.1f (%zu bytes)\n", ms(), bytes.size());
  std::string att;
  if (files::ReadAll(TableAttributeFile(tableName), att) == 0) {
    LineReader attLines(att);
    while (attLines.Next(line)) {
      std::string l(line.b, line.e);
      if (platform::Trim(l).empty()) continue;
      std::vector<std::string> f = SplitLimit(l + ",,,", ',', kMaxTableColumns);
      // Positions run from 1 to 30; anything else cannot name a column.
      const std::string posText = platform::Trim(f[0]);
      if (!AllDigits(posText)) continue;
      const int32_t pos = std::stoi(posText);
      if (pos < 1 || pos > kMaxTableColumns) continue;
      const int32_t c = pos + 1;
      while (g.Cols() <= c) addColumn();
      std::vector<std::string> parts = SplitLimit(f[1], '/', 9);
      for (int i = 0; i < 3 && i < static_cast<int>(parts.size()); ++i) {
        const std::string h = platform::Trim(parts[parts.size() - 1 - i]);
        if (h.empty()) continue;
        g.TextMatrix(5 - i, c) = h;
        g.RowHeight(5 - i) = g.RowHeight(5);
      }
      const std::string type = platform::Trim(f[2]);
      if (!type.empty()) SetColType(g, c, type);
      const double w = Val(f[3]);
      // A width that rounds to 0 would stop the column from being saved.
      if (w > 0) SetColWidth(g, c, static_cast<int32_t>(std::max<long long>(1, RoundHalfEven(w))));
    }
  }

  MarkTableSaved(g);
  fprintf(stderr, "att %.1f\n", ms());
  SaveTableImpl(g, tableName, true);
  fprintf(stderr, "saved %.1f\n", ms());
  return g;
}

int SaveTable(TableGrid& g, const std::string& tableName) { return SaveTableImpl(g, tableName, false); }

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
