#include "settings/logic/csvimport.h"

#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/bytematch.h"
#include "platform/text.h"
#include "platform/text_fit.h"

namespace settings {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// Whether every byte is below 0x80. Looked at whole (the bytes are
// or-ed together, many at a time): a file is either plain ASCII or read
// through a conversion that costs far more than this look.
bool IsAscii(std::string_view s) {
  const char* p = s.data();
  const char* const e = p + s.size();
  uint64_t any = 0;
  for (; e - p >= 32; p += 32) {
    uint64_t w[4];
    std::memcpy(w, p, sizeof w);
    any |= w[0] | w[1] | w[2] | w[3];
  }
  for (; p < e; ++p) any |= static_cast<unsigned char>(*p);
  return (any & 0x8080808080808080ull) == 0;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool IsUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* e = p + s.size();
  while (p < e) {
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int more = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (e - p <= more) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (int i = 2; i <= more; ++i)
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    p += more + 1;
  }
  return true;
}

// Unicode text as code page 1252, each character the code page lacks as
// its nearest letter (platform::FitCp1252), or "?" where there is none. Each such character goes into lacking (when given) with the line
// of the text it stands on (CR LF, LF or a lone CR ending a line).
std::string UnicodeToCp1252(const QString& decoded, std::vector<LackingChar>* lacking) {
  if (platform::FitCp1252(decoded) == decoded) return platform::ToCp1252(decoded);
  // A letter written as its base and a combining mark is one letter.
  const QString text = decoded.normalized(QString::NormalizationForm_C);
  QString fit;
  fit.reserve(text.size());
  std::unordered_map<char32_t, std::pair<QString, bool>> nearestOf;  // what each code became; whether changed
  int32_t line = 1;
  for (qsizetype i = 0; i < text.size();) {
    const QChar c = text[i];
    // Latin-1's letters and ASCII all fit; the rest is looked at one by one.
    if (c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF)) {
      fit.append(c);
      if (c == u'\n' || (c == u'\r' && !(i + 1 < text.size() && text[i + 1] == u'\n'))) ++line;
      ++i;
      continue;
    }
    const qsizetype n = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    const char32_t code = n == 2 ? QChar::surrogateToUcs4(c, text[i + 1]) : c.unicode();
    // A file in another script repeats its few letters many times over.
    auto known = nearestOf.find(code);
    if (known == nearestOf.end()) {
      const QString one = text.mid(i, n);
      QString nearest = platform::FitCp1252(one);
      // Nothing near (another script, a symbol): a "?" keeps the place, and
      // a value of nothing else still makes its row.
      if (nearest.isEmpty()) nearest = QStringLiteral("?");
      known = nearestOf.emplace(code, std::pair{nearest, nearest != one}).first;
    }
    const auto& [nearest, changed] = known->second;
    fit.append(nearest);
    if (lacking && changed) lacking->push_back({line, uint32_t(code), platform::ToCp1252(nearest)});
    i += n;
  }
  return platform::ToCp1252(fit);
}

std::string DecodeWith(QStringDecoder::Encoding encoding, std::string_view bytes, std::vector<LackingChar>* lacking) {
  QStringDecoder decode(encoding, QStringDecoder::Flag::Stateless);
  return UnicodeToCp1252(decode(QByteArrayView(bytes.data(), qsizetype(bytes.size()))), lacking);
}

// A value cannot keep a double quote (the table files drop it): a single
// quote stands in for it, as in every typed text (O"Brien is O'Brien).
constexpr char kQuoteStandIn = '\'';

// Characters that end a plain run of a field: outside quotes the separator,
// the line ends and the characters a value cannot keep; inside quotes the
// same but the separator.
struct Stops {
  bool plain[256] = {};
  bool quoted[256] = {};
  constexpr Stops() {
    for (unsigned char c : {',', '\r', '\n', '"', '_'}) plain[c] = true;
    for (unsigned char c : {'\r', '\n', '"', '_'}) quoted[c] = true;
  }
};
constexpr Stops kStops;

}  // namespace

std::string CsvTextToCp1252(std::string_view bytes, std::vector<LackingChar>* lacking) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    // The mark says UTF-8; text that is not valid UTF-8 after it is read
    // as code page 1252 all the same.
    const std::string_view rest = bytes.substr(3);
    return IsUtf8(rest) ? DecodeWith(QStringDecoder::Utf8, rest, lacking) : std::string(rest);
  }
  if (StartsWith(bytes, "\xFF\xFE")) return DecodeWith(QStringDecoder::Utf16LE, bytes.substr(2), lacking);
  if (StartsWith(bytes, "\xFE\xFF")) return DecodeWith(QStringDecoder::Utf16BE, bytes.substr(2), lacking);
  if (!IsAscii(bytes) && IsUtf8(bytes)) return DecodeWith(QStringDecoder::Utf8, bytes, lacking);
  return std::string(bytes);
}

namespace {

// The end of a record: past its line end (CR LF counting as one), the
// line count one on.
void EndLine(const char*& q, const char* e, int32_t& line) {
  if (*q == '\r' && q + 1 < e && q[1] == '\n') ++q;
  ++q;
  ++line;
}

// The first character at or after p that ends a run of a field (see
// Stops); e for none.
template <bool quoted>
const char* RunEnd(const char* p, const char* e) {
  while (p < e && !(quoted ? kStops.quoted : kStops.plain)[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// The fields of one record as read.
struct Record {
  int32_t fields = 0;  // in the file
  int32_t kept = 0;    // of those, the first kMaxTableColumns
};

// Reads the record that starts at p, leaving p past its line end, and
// hands its values to the sink: for every field StartField (kept: one of
// the first kMaxTableColumns), Run and Blank for its text, EndField. False
// for a quote that is never closed, with out.error saying so.
template <class Sink>
bool ReadRecord(const char*& p, const char* e, int32_t& line, Sink& sink, Record& rec, CsvTable& out) {
  for (;;) {
    sink.StartField(rec.fields < core::kMaxTableColumns);
    const char* q = p;
    while (q < e && *q == ' ') ++q;
    if (q < e && *q == '"') {
      const int32_t openLine = line;
      p = q + 1;
      for (;;) {
        const char* s = sink.template Run<true>(p, e);
        if (s == e) {
          out.error = "The file ends inside a quoted value that starts on line " + std::to_string(openLine) + ".";
          return false;
        }
        if (*s == '"') {
          p = s + 1;
          if (p < e && *p == '"') {  // a doubled quote: one quote, kept as typed text keeps it
            ++p;
            sink.Quote();
            continue;
          }
          break;
        }
        sink.Blank();
        p = s;
        if (*s == '_') ++p;
        else EndLine(p, e, line);
      }
    }
    // A plain field, or what follows a closing quote up to the separator.
    for (;;) {
      const char* s = sink.template Run<false>(p, e);
      p = s;
      if (s < e && (*s == '"' || *s == '_')) {
        if (*s == '_') sink.Blank();
        else sink.Quote();
        ++p;
        continue;
      }
      break;
    }
    sink.EndField();
    if (rec.fields < core::kMaxTableColumns) ++rec.kept;
    ++rec.fields;
    if (p < e && *p == ',') {
      ++p;
      continue;
    }
    if (p < e) EndLine(p, e, line);
    return true;
  }
}

// A record kept (one with a value that is not blank) in the counts.
void CountRecord(CsvTable& out, const Record& rec, int32_t recordLine) {
  out.widestLine = std::max(out.widestLine, rec.fields);
  if (rec.fields > core::kMaxTableColumns && out.firstCutLine == 0) out.firstCutLine = recordLine;
  out.columns = std::max(out.columns, rec.kept);
}

// Where ReadCsv puts values: each row as a vector of strings.
class RowsSink {
 public:
  explicit RowsSink(std::vector<std::vector<std::string>>& rows) : rows_(rows) {}
  // Room for the two cells a table row puts before the values.
  void StartRow() { row_.reserve(static_cast<size_t>(std::max(columns_, size_t{1})) + 2); }
  void StartField(bool kept) {
    cell_ = kept ? &row_.emplace_back() : &cutOff_;
    cell_->clear();
  }
  // Takes the text from p up to the next character that ends a run into
  // the value; returns where that is.
  template <bool quoted>
  const char* Run(const char* p, const char* e) {
    const char* s = RunEnd<quoted>(p, e);
    cell_->append(p, s);
    return s;
  }
  void Blank() { *cell_ += ' '; }
  void Quote() { *cell_ += kQuoteStandIn; }
  void EndField() {}
  bool RowBlank() const {
    for (const std::string& v : row_)
      if (v.find_first_not_of(' ') != std::string::npos) return false;
    return true;
  }
  void DropRow() { row_.clear(); }
  void KeepRow() {
    columns_ = std::max(columns_, row_.size());
    rows_.push_back(std::move(row_));
    row_ = std::vector<std::string>();
  }

 private:
  std::vector<std::vector<std::string>>& rows_;
  std::vector<std::string> row_;
  size_t columns_ = 0;
  std::string cutOff_;  // a field past the ones kept
  std::string* cell_ = nullptr;
};

// Plain ASCII (every byte order mark has a byte above it) is read as it
// is; anything else is converted into `converted` first.
std::string_view CsvText(std::string_view bytes, std::string& converted, CsvTable& out) {
  if (IsAscii(bytes)) return bytes;
  converted = CsvTextToCp1252(bytes, &out.lacking);
  return converted;
}

// The values of the import's rows. A record without a quote and without
// "_" is kept where it lies in the file's text: its values are the text
// between its separators. The values of any other record are rewritten
// side by side into a text of their own. Value k ends at ends[k]; it
// starts where its row starts when it is the row's first, else one past
// the end of the value before (a separator between) in a record of the
// file, right at it in a rewritten one. The rows carry one more past the
// last, whose `first` is ends.size().
struct ImportValues {
  struct Row {
    uint32_t start;  // of the row's first value
    uint32_t first;  // index of the row's first value
    bool rewritten;
  };
  std::string_view text, side;
  std::vector<uint32_t> ends;
  std::vector<Row> rows;

  size_t RowCount() const { return rows.size() - 1; }
  std::string_view Base(size_t r) const { return rows[r].rewritten ? side : text; }
  std::string_view Value(size_t r, uint32_t k) const {
    const Row& row = rows[r];
    const size_t b = k == row.first ? row.start : ends[k - 1] + (row.rewritten ? 0 : 1);
    return Base(r).substr(b, ends[k] - b);
  }
  // The text from the row's first value to the end of its last: every
  // value of the row lies in it. A kept row has a value.
  std::string_view Line(size_t r) const {
    return Base(r).substr(rows[r].start, ends[rows[r + 1].first - 1] - rows[r].start);
  }
};

// Where the import puts the values of records it rewrites: side by side
// in a text with room for as many bytes as the rest of the file, which no
// rewritten value is longer than (separators and the quotes around values
// go, a quote in a value or a break or "_" becomes one character).
class SideSink {
 public:
  SideSink(ImportValues& values, size_t bytes) : values_(values), text_(std::make_unique_for_overwrite<char[]>(bytes)) {}
  void StartRow() {
    rowStart_ = w_;
    first_ = values_.ends.size();
  }
  void StartField(bool kept) {
    kept_ = kept;
    valueStart_ = w_;
  }
  template <bool quoted>
  const char* Run(const char* p, const char* e) {
    const char* s = RunEnd<quoted>(p, e);
    std::memcpy(text_.get() + w_, p, static_cast<size_t>(s - p));
    w_ += static_cast<size_t>(s - p);
    return s;
  }
  void Blank() { text_[w_++] = ' '; }
  void Quote() { text_[w_++] = kQuoteStandIn; }
  void EndField() {
    if (kept_) values_.ends.push_back(static_cast<uint32_t>(w_));
    else w_ = valueStart_;
  }
  // The row's values are side by side: all blank when its text is.
  bool RowBlank() const {
    for (size_t i = rowStart_; i < w_; ++i)
      if (text_[i] != ' ') return false;
    return true;
  }
  void DropRow() {
    w_ = rowStart_;
    values_.ends.resize(first_);
  }
  void KeepRow() {
    values_.rows.push_back({static_cast<uint32_t>(rowStart_), static_cast<uint32_t>(first_), true});
    values_.side = std::string_view(text_.get(), w_);
  }

 private:
  ImportValues& values_;
  std::unique_ptr<char[]> text_;
  size_t w_ = 0;
  size_t rowStart_ = 0, first_ = 0, valueStart_ = 0;
  bool kept_ = false;
};

enum class Plain { kRead, kBlank, kRewrite };

// Reads the record at p where it lies when it holds neither a quote nor
// "_": its values are then the text between its separators, as
// ReadRecord would read them. kRewrite, with nothing read, for a record
// that holds either; kBlank, with nothing kept, for one whose values are
// all blank. Most records of a file are plain, and are read here without
// a step per value.
Plain ReadPlainRecord(const char*& p, const char* e, int32_t& line, const char* text, ImportValues& values,
                      Record& rec) {
  const char* const start = p;
  const size_t first = values.ends.size();
  const char* end = nullptr;
  auto field = [&](const char* s) {
    if (rec.fields < core::kMaxTableColumns) values.ends.push_back(static_cast<uint32_t>(s - text));
    ++rec.fields;
  };
  const char* q = p;
#ifdef __SSE2__
  for (; e - q >= 16; q += 16) {
    const unsigned commas = core::MatchMask<','>(q);
    const unsigned others = core::MatchMask<'\r', '\n', '"', '_'>(q);
    if (!others) {
      // The common block: separators at most.
      for (unsigned m = commas; m; m &= m - 1) field(q + __builtin_ctz(m));
      continue;
    }
    const unsigned at = static_cast<unsigned>(__builtin_ctz(others));
    for (unsigned m = commas & ((1u << at) - 1); m; m &= m - 1) field(q + __builtin_ctz(m));
    const char* const s = q + at;
    if (*s == '"' || *s == '_') {
      values.ends.resize(first);
      rec = Record();
      return Plain::kRewrite;
    }
    field(s);
    end = s;
    break;
  }
#endif
  for (; !end && q < e; ++q) {
    if (*q == ',') {
      field(q);
    } else if (*q == '"' || *q == '_') {
      values.ends.resize(first);
      rec = Record();
      return Plain::kRewrite;
    } else if (*q == '\r' || *q == '\n') {
      field(q);
      end = q;
    }
  }
  if (!end) {
    field(e);
    end = e;
  }
  rec.kept = std::min(rec.fields, core::kMaxTableColumns);
  p = end;
  if (p < e) EndLine(p, e, line);
  // The kept values and the separators between them.
  const char* const last = text + values.ends.back();
  if (std::all_of(start, last, [](char c) { return c == ' ' || c == ','; })) {
    values.ends.resize(first);
    return Plain::kBlank;
  }
  values.rows.push_back({static_cast<uint32_t>(start - text), static_cast<uint32_t>(first), false});
  return Plain::kRead;
}

// Reads the import's values from the text (already code page 1252) into
// `values`, the counts and the error into `out`. `values` may point into
// `side`, which gets the rewritten values.
void ReadImportValues(std::string_view text, CsvTable& out, ImportValues& values, std::optional<SideSink>& side) {
  const char* p = text.data();
  const char* const e = p + text.size();
  values.text = text;
  // A value takes a separator besides, and a record keeps at most
  // kMaxTableColumns of them: room for the fewer of the two, so that a file
  // of a few very long lines takes no more than its lines need.
  const size_t lineEnds = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
  const size_t breaks = lineEnds + (lineEnds == 1 ? size_t(std::count(text.begin(), text.end(), '\r')) : 0);
  values.ends.reserve(std::min(text.size() / 2 + 1, breaks * size_t(core::kMaxTableColumns)));
  values.rows.reserve(std::min(text.size() / 64 + 1, breaks + 1));
  int32_t line = 1;
  bool anyRow = false;
  while (p < e) {
    const int32_t recordLine = line;
    Record rec;
    const Plain plain = ReadPlainRecord(p, e, line, text.data(), values, rec);
    if (plain == Plain::kBlank) continue;
    if (plain == Plain::kRewrite) {
      if (!side) side.emplace(values, static_cast<size_t>(e - p));
      side->StartRow();
      if (!ReadRecord(p, e, line, *side, rec, out)) return;
      // A line of nothing but separators and blanks carries no record.
      if (side->RowBlank()) {
        side->DropRow();
        continue;
      }
      side->KeepRow();
    }
    CountRecord(out, rec, recordLine);
    anyRow = true;
  }
  values.rows.push_back({0, static_cast<uint32_t>(values.ends.size()), false});
  if (!anyRow) out.error = "The file holds no rows.";
}

// The import table of read values: the two leading cells of each row
// become the row kind and the record number (the row it goes to), the
// values lose the blanks around them, as a load of the table files reads
// them; columns "C2", "C3", ... for `columns` values, short rows padded.
core::TableGrid ImportGrid(const ImportValues& values, int32_t columns, const std::string& tableName) {
  // Display widths follow the values, up to a width that keeps a long value
  // from filling the screen; every column is saved.
  constexpr size_t kWidestShown = 40;
  core::TableGrid g;
  core::ResetTableGrid(g, tableName);
  for (int32_t c = 3; c <= std::max(columns, 1) + 1; ++c) core::InsertColumn(g, g.Cols(), "C" + std::to_string(c), "T", 1);
  const size_t cols = static_cast<size_t>(g.Cols());
  std::vector<size_t> widths(cols, 1);
  const int32_t height = g.RowHeight(5);
  const size_t rows = values.RowCount();
  g.ReserveRows(core::kFirstRecordRow + static_cast<int32_t>(rows));
  // The rows' texts, the row kinds and the record numbers (at most 10 digits).
  size_t bytes = 0;
  for (size_t r = 0; r < rows; ++r) bytes += values.Line(r).size() + 16;
  g.ReserveText(bytes);
  std::vector<std::string_view> cells(cols);
  for (size_t r = 0; r < rows; ++r) {
    const int32_t row = core::kFirstRecordRow + static_cast<int32_t>(r);
    char number[16];
    const auto [numberEnd, ec] = std::to_chars(number, number + sizeof number, row);
    (void)ec;
    cells[0] = "Dxxxxx";
    if (cols > 1) cells[1] = std::string_view(number, static_cast<size_t>(numberEnd - number));
    size_t c = 2;
    for (uint32_t k = values.rows[r].first; k < values.rows[r + 1].first && c < cols; ++k, ++c) {
      std::string_view v = values.Value(r, k);
      // Blanks around a value go, as a load of the table files drops them.
      if (!v.empty() && (v.front() == ' ' || v.back() == ' ')) {
        const size_t b = v.find_first_not_of(' ');
        if (b == std::string_view::npos) v = std::string_view();
        else v = v.substr(b, v.find_last_not_of(' ') - b + 1);
      }
      cells[c] = v;
      widths[c] = std::max(widths[c], std::min(v.size(), kWidestShown));
    }
    if (r == 0) {
      // The free record row a new table has becomes the first one.
      for (; c < cols; ++c) cells[c] = std::string_view();
      for (size_t k = 0; k < cols; ++k) g.SetText(row, static_cast<int32_t>(k), cells[k]);
      continue;
    }
    // The row's text goes into the grid in one piece, the cells where
    // their values lie in it; the cells past the row's values are padded.
    g.AppendRowOfLine(values.Line(r), cells.data(), static_cast<int32_t>(c), height);
  }
  for (int32_t c = 2; c < g.Cols(); ++c) core::SetColWidth(g, c, static_cast<int32_t>(widths[static_cast<size_t>(c)]));
  return g;
}

}  // namespace

CsvTable ReadCsv(std::string_view bytes) {
  CsvTable out;
  std::string converted;
  const std::string_view text = CsvText(bytes, converted, out);
  const char* p = text.data();
  const char* const e = p + text.size();
  RowsSink sink(out.rows);
  int32_t line = 1;
  bool anyRow = false;
  while (p < e) {
    const int32_t recordLine = line;
    Record rec;
    sink.StartRow();
    if (!ReadRecord(p, e, line, sink, rec, out)) return out;
    // A line of nothing but separators and blanks carries no record.
    if (sink.RowBlank()) {
      sink.DropRow();
      continue;
    }
    sink.KeepRow();
    CountRecord(out, rec, recordLine);
    anyRow = true;
  }
  if (!anyRow) out.error = "The file holds no rows.";
  return out;
}

core::TableGrid CsvTableGrid(CsvTable&& csv, const std::string& tableName) {
  // The rows' values side by side, as the import keeps rewritten records.
  std::string side;
  ImportValues values;
  for (const std::vector<std::string>& row : csv.rows) {
    values.rows.push_back({static_cast<uint32_t>(side.size()), static_cast<uint32_t>(values.ends.size()), true});
    for (const std::string& v : row) {
      side += v;
      values.ends.push_back(static_cast<uint32_t>(side.size()));
    }
  }
  values.rows.push_back({0, static_cast<uint32_t>(values.ends.size()), true});
  csv.rows.clear();
  values.side = side;
  return ImportGrid(values, csv.columns, tableName);
}

core::TableGrid CsvImportGrid(std::string_view bytes, const std::string& tableName, CsvTable& csv) {
  csv = CsvTable();
  std::string converted;
  const std::string_view text = CsvText(bytes, converted, csv);
  // Offsets into the values are 32-bit, as are a table grid's.
  if (text.size() > UINT32_MAX) {
    csv.error = "The file is too large to import.";
    return core::TableGrid();
  }
  ImportValues values;
  std::optional<SideSink> side;
  ReadImportValues(text, csv, values, side);
  if (!csv.error.empty()) return core::TableGrid();
  return ImportGrid(values, csv.columns, tableName);
}


std::string LackingCharsNote(const CsvTable& csv) {
  if (csv.lacking.empty()) return std::string();
  // Each character once, at the first line it stands on.
  std::vector<const LackingChar*> distinct;
  for (const LackingChar& c : csv.lacking)
    if (std::none_of(distinct.begin(), distinct.end(), [&c](const LackingChar* d) { return d->code == c.code; }))
      distinct.push_back(&c);
  constexpr size_t kNamed = 10;
  // A message carries code page 1252 only: each character is named in its
  // letters ("r with caron"), never by a number the clerk cannot read.
  std::string note = "Characters that code page 1252 lacks were stored as their nearest letters:";
  for (size_t i = 0; i < distinct.size() && i < kNamed; ++i) {
    const LackingChar& c = *distinct[i];
    const std::string name = platform::Cp1252LetterName(char32_t(c.code));
    note += std::string(i ? "," : "") + " line " + std::to_string(c.line) + " " +
            (name.empty() ? "a character with no letter near it" : name) + " as \"" + c.nearest + "\"";
  }
  if (distinct.size() > kNamed) note += " and " + std::to_string(distinct.size() - kNamed) + " more";
  return note + ".";
}

std::string CutColumnsNote(const CsvTable& csv) {
  if (csv.firstCutLine == 0) return std::string();
  return "Only the first " + std::to_string(core::kMaxTableColumns) + " columns were read: line " +
         std::to_string(csv.firstCutLine) + " and others have up to " + std::to_string(csv.widestLine) + ".";
}

}  // namespace settings
