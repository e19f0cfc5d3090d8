#pragma once
// The sample's table and marker files are kept in the source tree as UTF-8
// text with plain line ends; the database holds them as code page 1252 text
// whose lines end in CR LF. The packer converts with these, and the sample
// test reads the sources through the same conversion.
#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace sample_text {

// The code page 1252 form of UTF-8 source bytes; nullopt (with the reason)
// when the bytes are no UTF-8 text or hold a character the code page lacks.
inline std::optional<std::string> SourceToCp1252(const std::string& utf8, std::string& reason) {
  const QByteArray raw(utf8.data(), qsizetype(utf8.size()));
  const QString text = QString::fromUtf8(raw);
  if (text.toUtf8() != raw) {
    reason = "is not UTF-8 text";
    return std::nullopt;
  }
  std::string cp = platform::ToCp1252(text);
  if (platform::FromCp1252(cp) != text) {
    reason = "holds a character that code page 1252 does not have";
    return std::nullopt;
  }
  return cp;
}

// The lines of a text without their line ends (LF, CR LF or CR); a last
// line without a line end counts, an empty text has no lines.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

// The bytes of the file the database holds for the lines: each line and CR LF.
inline std::string DatabaseText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace sample_text
