#include "settings/logic/csvimport.h"

#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/text.h"

namespace settings {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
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

// Unicode text as code page 1252; a character outside the BMP (two UTF-16
// units) becomes one "?", as every other character the code page lacks.
std::string UnicodeToCp1252(const QString& text) {
  QString single;
  single.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      single.append(QChar('?'));
      ++i;
    } else if (c.isSurrogate()) {
      single.append(QChar('?'));
    } else {
      single.append(c);
    }
  }
  return platform::ToCp1252(single);
}

std::string DecodeWith(QStringDecoder::Encoding encoding, std::string_view bytes) {
  QStringDecoder decode(encoding, QStringDecoder::Flag::Stateless);
  return UnicodeToCp1252(decode(QByteArrayView(bytes.data(), qsizetype(bytes.size()))));
}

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

// Whether the values after the first `lead` cells are all blank.
bool AllBlank(const std::vector<std::string>& row, size_t lead) {
  for (size_t i = lead; i < row.size(); ++i)
    if (row[i].find_first_not_of(' ') != std::string::npos) return false;
  return true;
}

}  // namespace

std::string CsvTextToCp1252(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return DecodeWith(QStringDecoder::Utf8, bytes.substr(3));
  if (StartsWith(bytes, "\xFF\xFE")) return DecodeWith(QStringDecoder::Utf16LE, bytes.substr(2));
  if (StartsWith(bytes, "\xFE\xFF")) return DecodeWith(QStringDecoder::Utf16BE, bytes.substr(2));
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
  if (!ascii && IsUtf8(bytes)) return DecodeWith(QStringDecoder::Utf8, bytes);
  return std::string(bytes);
}

namespace {

// Reads the records of the bytes into out's counts and error, handing each
// kept row to take(row): `lead` empty cells, then the row's values. take may
// move the row away or leave it to be read into again; a row vector is
// taken from `storage` while there is none to read into.
template <class Take>
void ReadRecords(std::string_view bytes, CsvTable& out, std::vector<std::vector<std::string>>& storage, size_t lead,
                 Take&& take) {
  // Plain ASCII (every byte order mark has a byte above it) is read as it is.
  const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
  std::string converted;
  if (!plain) converted = CsvTextToCp1252(bytes);
  const std::string_view text = plain ? bytes : std::string_view(converted);
  const char* p = text.data();
  const char* const e = p + text.size();
  int32_t line = 1;
  auto endLine = [&](const char*& q) {
    if (*q == '\r' && q + 1 < e && q[1] == '\n') ++q;
    ++q;
    ++line;
  };
  bool anyRow = false;
  // A row that take() leaves whole is read into again: its cells keep their
  // room from one record to the next.
  std::vector<std::string> row;
  while (p < e) {
    const int32_t recordLine = line;
    if (row.empty() && !storage.empty()) {
      // The cells of a row from storage are written over, so that a value
      // goes into the room of the one before it; only those left over go.
      row = std::move(storage.back());
      storage.pop_back();
    }
    // With room for the two cells a table row puts before the values.
    row.reserve(static_cast<size_t>(std::max(out.columns, 1)) + 2);
    if (row.size() < lead) row.resize(lead);
    size_t used = lead;
    std::string cutOff;  // a field past the ones kept
    int32_t fields = 0;
    for (;;) {
      std::string& cell = fields >= core::kMaxTableColumns ? cutOff : used < row.size() ? row[used] : row.emplace_back();
      cell.clear();
      const char* q = p;
      while (q < e && *q == ' ') ++q;
      if (q < e && *q == '"') {
        const int32_t openLine = line;
        p = q + 1;
        for (;;) {
          const char* s = p;
          while (s < e && !kStops.quoted[static_cast<unsigned char>(*s)]) ++s;
          cell.append(p, s);
          if (s == e) {
            out.error = "The file ends inside a quoted value that starts on line " + std::to_string(openLine) + ".";
            return;
          }
          if (*s == '"') {
            p = s + 1;
            if (p < e && *p == '"') {  // a doubled quote: one quote, which a value cannot keep
              ++p;
              continue;
            }
            break;
          }
          cell += ' ';
          p = s;
          if (*s == '_') ++p;
          else endLine(p);
        }
      }
      // A plain field, or what follows a closing quote up to the separator.
      for (;;) {
        const char* s = p;
        while (s < e && !kStops.plain[static_cast<unsigned char>(*s)]) ++s;
        cell.append(p, s);
        p = s;
        if (s < e && (*s == '"' || *s == '_')) {
          if (*s == '_') cell += ' ';
          ++p;
          continue;
        }
        break;
      }
      if (fields < core::kMaxTableColumns) ++used;
      ++fields;
      if (p < e && *p == ',') {
        ++p;
        continue;
      }
      if (p < e) endLine(p);
      break;
    }
    row.resize(used);
    // A line of nothing but separators and blanks carries no record.
    if (AllBlank(row, lead)) continue;
    out.widestLine = std::max(out.widestLine, fields);
    if (fields > core::kMaxTableColumns && out.firstCutLine == 0) out.firstCutLine = recordLine;
    out.columns = std::max(out.columns, static_cast<int32_t>(row.size() - lead));
    anyRow = true;
    take(row);
  }
  if (!anyRow) out.error = "The file holds no rows.";
}

// The import table's layout, one code path for a table made from read rows
// and for one made while the file is read: each row becomes a table row as
// it comes, and the columns are made once every row is in.
class ImportTableRows {
 public:
  // `cells`: the two leading cells of a table row (any text), then the
  // values. They become the row kind, the record number (the row it goes
  // to) and the values without blanks around them, as a load of the table
  // files reads them. The values are copied: the row may be read into again.
  void Add(const std::vector<std::string>& cells) {
    values_.push_back(static_cast<uint32_t>(spans_.size()));
    if (widths_.size() < cells.size()) widths_.resize(cells.size(), 1);
    for (size_t i = 2; i < cells.size(); ++i) {
      std::string_view v = cells[i];
      // Blanks around a value go, as a load of the table files drops them.
      if (!v.empty() && (v.front() == ' ' || v.back() == ' ')) {
        const size_t b = v.find_first_not_of(' ');
        if (b == std::string_view::npos) v = std::string_view();
        else v = v.substr(b, v.find_last_not_of(' ') - b + 1);
      }
      spans_.push_back({static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(v.size())});
      text_.append(v);
      // Display widths follow the values, up to a width that keeps a long
      // value from filling the screen; every column is saved.
      size_t& w = widths_[i];
      w = std::max(w, std::min(v.size(), kWidestShown));
    }
  }

  // Room for the values of a file of so many bytes (they are no longer).
  // A value takes a separator besides, so a few bytes each on average.
  void Reserve(size_t fileBytes) {
    text_.reserve(fileBytes);
    spans_.reserve(fileBytes / 8);
    values_.reserve(fileBytes / 64);
  }

  // The table grid of the name: columns "C2", "C3", ... for `columns`
  // values, short rows padded.
  core::TableGrid Grid(int32_t columns, const std::string& tableName) {
    core::TableGrid g;
    core::ResetTableGrid(g, tableName);
    for (int32_t c = 3; c <= std::max(columns, 1) + 1; ++c) core::InsertColumn(g, g.Cols(), "C" + std::to_string(c), "T", 1);
    widths_.resize(static_cast<size_t>(g.Cols()), 1);
    const int32_t height = g.RowHeight(5);
    const size_t rows = values_.size();
    g.ReserveRows(core::kFirstRecordRow + static_cast<int32_t>(rows));
    // The values, the row kinds and the record numbers (at most 10 digits).
    g.ReserveText(text_.size() + rows * 16);
    values_.push_back(static_cast<uint32_t>(spans_.size()));
    const size_t cols = static_cast<size_t>(g.Cols());
    std::vector<std::string_view> cells(cols);
    for (size_t r = 0; r < rows; ++r) {
      const int32_t row = core::kFirstRecordRow + static_cast<int32_t>(r);
      char number[16];
      const auto [numberEnd, ec] = std::to_chars(number, number + sizeof number, row);
      (void)ec;
      cells[0] = "Dxxxxx";
      if (cols > 1) cells[1] = std::string_view(number, static_cast<size_t>(numberEnd - number));
      size_t c = 2;
      for (uint32_t k = values_[r]; k < values_[r + 1] && c < cols; ++k, ++c)
        cells[c] = std::string_view(text_).substr(spans_[k].first, spans_[k].second);
      for (; c < cols; ++c) cells[c] = std::string_view();
      if (r == 0) {
        for (size_t k = 0; k < cols; ++k) g.SetText(row, static_cast<int32_t>(k), cells[k]);
      } else {
        g.AppendRowTexts(cells.data(), static_cast<int32_t>(cols), height);
      }
    }
    values_.clear();
    spans_.clear();
    text_.clear();
    for (int32_t c = 2; c < g.Cols(); ++c) core::SetColWidth(g, c, static_cast<int32_t>(widths_[static_cast<size_t>(c)]));
    return g;
  }

 private:
  static constexpr size_t kWidestShown = 40;
  // Every value of every row in one text, as offset and length; each row's
  // first value's index, and past the last row's the end.
  std::string text_;
  std::vector<std::pair<uint32_t, uint32_t>> spans_;
  std::vector<uint32_t> values_;
  std::vector<size_t> widths_;
};

}  // namespace

CsvTable ReadCsv(std::string_view bytes) {
  CsvTable out;
  std::vector<std::vector<std::string>> none;
  ReadRecords(bytes, out, none, 0, [&out](std::vector<std::string>& row) { out.rows.push_back(std::move(row)); });
  return out;
}

core::TableGrid CsvTableGrid(CsvTable&& csv, const std::string& tableName) {
  ImportTableRows rows;
  for (std::vector<std::string>& values : csv.rows) {
    // The row's own vector becomes the table row (ReadCsv leaves room for
    // the two leading cells).
    std::vector<std::string> cells = std::move(values);
    cells.insert(cells.begin(), 2, std::string());
    rows.Add(cells);
  }
  return rows.Grid(csv.columns, tableName);
}

core::TableGrid CsvImportGrid(std::string_view bytes, const std::string& tableName,
                              std::vector<std::vector<std::string>>& storage, CsvTable& csv) {
  csv = CsvTable();
  ImportTableRows rows;
  rows.Reserve(bytes.size());
  ReadRecords(bytes, csv, storage, 2, [&rows](std::vector<std::string>& cells) { rows.Add(cells); });
  if (!csv.error.empty()) return core::TableGrid();
  return rows.Grid(csv.columns, tableName);
}

std::string CutColumnsNote(const CsvTable& csv) {
  if (csv.firstCutLine == 0) return std::string();
  return "Only the first " + std::to_string(core::kMaxTableColumns) + " columns were read: line " +
         std::to_string(csv.firstCutLine) + " and others have up to " + std::to_string(csv.widestLine) + ".";
}

}  // namespace settings
