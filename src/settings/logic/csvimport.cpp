#include "settings/logic/csvimport.h"

#include <QString>
#include <QStringDecoder>
#include <algorithm>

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

bool AllBlank(const std::vector<std::string>& row) {
  for (const std::string& v : row)
    if (v.find_first_not_of(' ') != std::string::npos) return false;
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

CsvTable ReadCsv(std::string_view bytes) {
  std::vector<std::vector<std::string>> none;
  return ReadCsv(bytes, none);
}

CsvTable ReadCsv(std::string_view bytes, std::vector<std::vector<std::string>>& storage) {
  CsvTable out;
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
  while (p < e) {
    const int32_t recordLine = line;
    std::vector<std::string> row;
    if (!storage.empty()) {
      row = std::move(storage.back());
      storage.pop_back();
      row.clear();
    }
    row.reserve(static_cast<size_t>(std::max(out.columns, 1)) + 2);
    int32_t fields = 0;
    for (;;) {
      std::string cell;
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
            return out;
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
      if (fields < core::kMaxTableColumns) row.push_back(std::move(cell));
      ++fields;
      if (p < e && *p == ',') {
        ++p;
        continue;
      }
      if (p < e) endLine(p);
      break;
    }
    // A line of nothing but separators and blanks carries no record.
    if (AllBlank(row)) continue;
    out.widestLine = std::max(out.widestLine, fields);
    if (fields > core::kMaxTableColumns && out.firstCutLine == 0) out.firstCutLine = recordLine;
    out.columns = std::max(out.columns, static_cast<int32_t>(row.size()));
    out.rows.push_back(std::move(row));
  }
  if (out.rows.empty()) out.error = "The file holds no rows.";
  return out;
}

core::TableGrid CsvTableGrid(CsvTable&& csv, const std::string& tableName) {
  core::TableGrid g;
  core::ResetTableGrid(g, tableName);
  const int32_t columns = std::max(csv.columns, 1);
  for (int32_t c = 3; c <= columns + 1; ++c) core::InsertColumn(g, g.Cols(), "C" + std::to_string(c), "T", 1);
  // Display widths follow the values, up to a width that keeps a long
  // value from filling the screen; every column is saved.
  constexpr size_t kWidestShown = 40;
  std::vector<size_t> widths(static_cast<size_t>(g.Cols()), 1);
  const int32_t height = g.RowHeight(5);
  g.ReserveRows(core::kFirstRecordRow + static_cast<int32_t>(csv.rows.size()));
  bool first = true;
  for (std::vector<std::string>& values : csv.rows) {
    // The row's own vector becomes the table row: the two leading cells go
    // before the values (ReadCsv leaves room for them).
    std::vector<std::string> cells = std::move(values);
    cells.insert(cells.begin(), 2, std::string());
    cells[0] = "Dxxxxx";
    cells[1] = std::to_string(first ? core::kFirstRecordRow : g.Rows());
    for (size_t i = 2; i < cells.size(); ++i) {
      std::string& v = cells[i];
      // Blanks around a value go, as a load of the table files drops them.
      const size_t b = v.find_first_not_of(' ');
      if (b == std::string::npos) v.clear();
      else if (b > 0 || v.back() == ' ') v = v.substr(b, v.find_last_not_of(' ') - b + 1);
      size_t& w = widths[i];
      w = std::max(w, std::min(v.size(), kWidestShown));
    }
    cells.resize(static_cast<size_t>(g.Cols()));
    if (first) {
      g.SetRow(core::kFirstRecordRow, std::move(cells));
      first = false;
    } else {
      g.AppendRow(std::move(cells), height);
    }
  }
  for (int32_t c = 2; c < g.Cols(); ++c) core::SetColWidth(g, c, static_cast<int32_t>(widths[static_cast<size_t>(c)]));
  return g;
}

std::string CutColumnsNote(const CsvTable& csv) {
  if (csv.firstCutLine == 0) return std::string();
  return "Only the first " + std::to_string(core::kMaxTableColumns) + " columns were read: line " +
         std::to_string(csv.firstCutLine) + " and others have up to " + std::to_string(csv.widestLine) + ".";
}

}  // namespace settings
