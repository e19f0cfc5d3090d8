#pragma once
// What a shell command prints, for tests that read the PDFs a print run
// writes with the poppler tools (pdfinfo, pdftotext, pdftoppm).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace test_support {

// The standard output of a command run by the shell; "" when it cannot run.
inline std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Whether the shell finds a tool.
inline bool HaveTool(const std::string& tool) {
  return !ShellOutput("command -v " + tool + " 2>/dev/null").empty();
}

// The page count pdfinfo gives; -1 when it gives none.
inline int PdfPages(const std::string& pdf) {
  const std::string info = ShellOutput("pdfinfo '" + pdf + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The text of a PDF with ligatures spelled out.
inline std::string PdfText(const std::string& pdf) {
  std::string text = ShellOutput("pdftotext '" + pdf + "' - 2>/dev/null");
  const std::pair<std::string, std::string> ligatures[] = {{"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"},
                                                           {"\xEF\xAC\x80", "ff"}};
  for (const auto& [from, to] : ligatures)
    for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  return text;
}

}  // namespace test_support
