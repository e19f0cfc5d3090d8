/*
 * Writes and reads the program's hidden records. Format builds the head line, the lines and an end
 * line carrying a count and an FNV-1a checksum; Write passes those bytes to the files layer's
 * atomic replace. Reading runs through ReadBytes, which opens the exact path without following
 * links and bounds the size. Parse then checks the head, kind, version, end line, checksum and
 * count in that order, and fills the record only when every check passes. Encode and Decode escape
 * control bytes, '%' and DEL as %XX, and Decode accepts only the form Encode produces.
 */
#include "platform/recordfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/files.h"

namespace platform::records {
namespace {

// HasHead and Parse both test this prefix, so changing it would make every existing record read as
// NotRecord.
constexpr std::string_view kHead = "Plotward ";
constexpr std::string_view kEnd = "end ";

// FNV-1a, 64 bits: a cut or a changed byte changes it; no secret is kept.
std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const unsigned char c : bytes) {
    // XOR before multiply is what makes this FNV-1a rather than FNV-1.
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

bool ReadNumber(std::string_view text, long long max, long long& value) {
  // Digits only, with no sign or spaces. At most 18 digits keeps value*10 from overflowing long
  // long before the max check. Leading zeros pass, so "007" reads as 7.
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= max;
}

bool IsKindWord(std::string_view kind) {
  // One to 40 lowercase letters, digits or hyphens, with no space, so in the head the kind ends at
  // the first space.
  if (kind.empty() || kind.size() > 40) return false;
  for (const char c : kind)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

}  // namespace

std::string ProblemText(RecordProblem problem) {
  switch (problem) {
    case RecordProblem::None: return "whole";
    case RecordProblem::Missing: return "not there";
    case RecordProblem::Unreadable: return "could not be read";
    case RecordProblem::TooLarge: return "larger than any record the program writes";
    case RecordProblem::NotRecord: return "not a record the program writes";
    case RecordProblem::OtherKind: return "a record of another kind";
    case RecordProblem::NewerVersion: return "written by a newer version of the program";
    case RecordProblem::CutShort: return "cut short";
    case RecordProblem::Damaged: return "damaged";
  }
  // Reached only for a value outside the enum.
  return "damaged";
}

std::string Checksum(std::string_view bytesBeforeEndLine) {
  char buf[17];
  // The output is always 16 lowercase hex digits, zero-padded; buf holds those 16 plus the
  // terminator.
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(Fnv1a(bytesBeforeEndLine)));
  return buf;
}

bool Format(const Record& record, std::string& bytes) {
  // A kind or version that Parse would reject is refused, so Format never writes what Parse cannot
  // read back.
  if (!IsKindWord(record.kind) || record.version < 1) return false;
  std::string out;
  out.append(kHead).append(record.kind).append(" ").append(std::to_string(record.version)).append("\n");
  for (const std::string& line : record.lines) {
    // A line holding CR or LF would split and break the count; on refusal, bytes is left
    // untouched.
    if (line.find_first_of("\r\n") != std::string::npos) return false;
    out.append(line).append("\n");
  }
  // The hash covers the head and every line with its LF. Kind "stage", version 2 and lines {"a"}
  // give "Plotward stage 2\na\nend 1 <16 hex>\n".
  const std::string sum = Checksum(out);
  out.append(kEnd).append(std::to_string(record.lines.size())).append(" ").append(sum).append("\n");
  bytes = std::move(out);
  return true;
}

bool HasHead(std::string_view bytes, std::string_view kind) {
  if (bytes.substr(0, kHead.size()) != kHead) return false;
  bytes.remove_prefix(kHead.size());
  // The byte after the kind must be a space, so kind "aside" does not match a head of "asides".
  return bytes.size() > kind.size() && bytes.substr(0, kind.size()) == kind && bytes[kind.size()] == ' ';
}

RecordProblem Parse(std::string_view bytes, std::string_view kind, int maxVersion, Record& out) {
  const size_t headEnd = bytes.find('\n');
  // Head checks come first, so a file of another kind or a newer version is reported as such even
  // when its end is cut.
  if (bytes.substr(0, kHead.size()) != kHead || headEnd == std::string_view::npos) return RecordProblem::NotRecord;
  const std::string_view head = bytes.substr(kHead.size(), headEnd - kHead.size());
  const size_t space = head.find(' ');
  if (space == std::string_view::npos || !IsKindWord(head.substr(0, space))) return RecordProblem::NotRecord;
  // The kind is compared only after the head word passes IsKindWord, so a foreign file reads as
  // NotRecord rather than OtherKind.
  if (head.substr(0, space) != kind) return RecordProblem::OtherKind;
  long long version = 0;
  if (!ReadNumber(head.substr(space + 1), 1'000'000, version) || version < 1) return RecordProblem::NotRecord;
  if (version > maxVersion) return RecordProblem::NewerVersion;

  // The last line: the end line, whole (ending in LF) or the record was cut.
  if (bytes.empty() || bytes.back() != '\n') return RecordProblem::CutShort;
  // The search starts before the final LF, so it finds the LF that ends the previous line.
  // lastStart equal to headEnd is a record with zero lines; a head with no line after it finds no
  // LF and reads as CutShort.
  const size_t lastStart = bytes.rfind('\n', bytes.size() - 2);
  if (lastStart == std::string_view::npos || lastStart < headEnd) return RecordProblem::CutShort;
  const std::string_view last = bytes.substr(lastStart + 1, bytes.size() - lastStart - 2);
  if (last.substr(0, kEnd.size()) != kEnd) return RecordProblem::CutShort;
  const std::string_view tail = last.substr(kEnd.size());
  const size_t gap = tail.find(' ');
  long long count = 0;
  // A malformed end line that still ends in LF is treated as damage, not as a cut.
  if (gap == std::string_view::npos || !ReadNumber(tail.substr(0, gap), 100'000'000, count))
    return RecordProblem::Damaged;
  // The body runs through the LF that ends its last line, the same bytes Format hashed.
  const std::string_view body = bytes.substr(0, lastStart + 1);
  if (tail.substr(gap + 1) != Checksum(body)) return RecordProblem::Damaged;

  Record r;
  r.kind = std::string(kind);
  r.version = static_cast<int>(version);
  for (size_t at = headEnd + 1; at < body.size();) {
    // Every body line ends in LF, so find always succeeds here; starting after headEnd skips the
    // head.
    const size_t end = body.find('\n', at);
    r.lines.emplace_back(body.substr(at, end - at));
    at = end + 1;
  }
  // out is assigned only after the count matches, so any failure leaves it untouched.
  if (static_cast<long long>(r.lines.size()) != count) return RecordProblem::Damaged;
  out = std::move(r);
  return RecordProblem::None;
}

RecordProblem ReadBytes(const std::string& exactPath, std::size_t maxBytes, std::string& out, int* error) {
  if (error) *error = 0;
  // O_NOFOLLOW refuses a link at the final name. O_NONBLOCK keeps the open from waiting on a FIFO,
  // which fstat then rejects.
  const int fd = files::OpenForReading(exactPath, O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    // Missing leaves error at 0; only a failed open of an existing path carries a number.
    if (errno == ENOENT) return RecordProblem::Missing;
    if (error) *error = files::ErrorFromErrno(errno);
    return RecordProblem::Unreadable;
  }
  struct stat st;
  // Anything but a regular file, such as a folder, device or FIFO, is NotRecord.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return RecordProblem::NotRecord;
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return RecordProblem::TooLarge;
  }
  // One byte more than the size said: a file that grew since is read to
  // its bound and judged by its end line, never past the bound.
  std::string bytes(static_cast<size_t>(st.st_size) + 1, '\0');
  const std::int64_t got = files::ReadAt(fd, bytes.data(), bytes.size(), 0, exactPath);
  // errno is saved before close, which may change it.
  const int readErr = errno;
  ::close(fd);
  if (got < 0) {
    if (error) *error = files::ErrorFromErrno(readErr);
    return RecordProblem::Unreadable;
  }
  // A file that grew can give got = st_size + 1. With st_size equal to maxBytes, that one extra
  // byte makes it TooLarge.
  if (static_cast<std::uint64_t>(got) > maxBytes) return RecordProblem::TooLarge;
  bytes.resize(static_cast<size_t>(got));
  out = std::move(bytes);
  return RecordProblem::None;
}

RecordProblem Read(const std::string& exactPath, std::string_view kind, int maxVersion, std::size_t maxBytes,
                   Record& out, int* error) {
  std::string bytes;
  const RecordProblem problem = ReadBytes(exactPath, maxBytes, bytes, error);
  // Parse runs only on bytes that were read; any read problem is passed on unchanged.
  return problem == RecordProblem::None ? Parse(bytes, kind, maxVersion, out) : problem;
}

int Write(const std::string& path, const Record& record, bool flush, bool flushFolder) {
  std::string bytes;
  // A Format refusal is reported as EINVAL, mapped the same way the files layer maps errno.
  if (!Format(record, bytes)) return files::ErrorFromErrno(EINVAL);
  return files::AtomicReplace(path, bytes, flush, flushFolder);
}

std::string Encode(std::string_view value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (const unsigned char c : value) {
    // Bytes 0x80 and above pass through unchanged; a tab becomes %09 and '%' becomes %25.
    if (c < 0x20 || c == '%' || c == 0x7f) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool Decode(std::string_view text, std::string& value) {
  std::string out;
  out.reserve(text.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    // Only uppercase hex is accepted, matching kHex in Encode, so "%0a" is refused.
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Encode never outputs a raw control byte or DEL, so one here means the text is no encoding.
    if (c < 0x20 || c == 0x7f) return false;
    if (c != '%') {
      out += static_cast<char>(c);
      continue;
    }
    // Two characters must follow '%'; a trailing "%4" is refused.
    if (i + 2 >= text.size()) return false;
    const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    const int v = hi * 16 + lo;
    // Only what Encode escapes comes back from an escape: one value, one text.
    if (!(v < 0x20 || v == '%' || v == 0x7f)) return false;
    out += static_cast<char>(v);
    i += 2;
  }
  // value is replaced only on success; a refused text leaves it unchanged.
  value = std::move(out);
  return true;
}

}  // namespace platform::records
