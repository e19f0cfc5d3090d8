/*
 * Turns a window's texts into request fields: a detail-level word into a DetailLevel, and a
 * comma-separated list of option words into the request's four option switches.
 */
#include "render/request.h"

#include <cctype>

#include "platform/text.h"

namespace render {

DetailLevel ParseDetailLevel(const std::string& text) {
  std::string level = text;
  level.erase(0, level.find_first_not_of(" \t"));
  // An all-blank text becomes empty (erasing from npos clears all, and npos + 1 wraps to 0), so it
  // falls through to Plain.
  level.erase(level.find_last_not_of(" \t") + 1);
  for (char& c : level) c = char(std::tolower((unsigned char)c));
  if (level == "grv") return DetailLevel::GraveIds;
  if (level == "nam") return DetailLevel::Names;
  if (level == "lot") return DetailLevel::Lots;
  if (level == "blk") return DetailLevel::Blocks;
  if (level == "sec") return DetailLevel::Sections;
  if (level == "cem") return DetailLevel::Cemeteries;
  if (level == "wc2") return DetailLevel::Maps;
  return DetailLevel::Plain;
}

DrawRequest::DrawRequest(platform::Surface& surface, const std::string& level, const std::string& options)
    : Surface(&surface), Level(ParseDetailLevel(level)) {
  SetOptions(options);
}

void DrawRequest::SetOptions(const std::string& options) {
  // All four are cleared first, so any word absent from the text leaves its switch off.
  PrintColors = ShowCurrent = ShowSelection = DimensionMode = false;
  size_t start = 0;
  for (;;) {
    const size_t comma = options.find(',', start);
    const std::string word =
        platform::UpperCase(platform::Trim(options.substr(start, comma == std::string::npos ? std::string::npos
                                                                                            : comma - start)));
    if (word == "PRT") PrintColors = true;
    else if (word == "CUR") ShowCurrent = true;
    else if (word == "SEL") ShowSelection = true;
    else if (word == "DIM") DimensionMode = true;
    // "prt, sel" gives the words PRT and SEL. An empty text, or a trailing comma, yields an empty
    // word, which matches nothing.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

}  // namespace render
