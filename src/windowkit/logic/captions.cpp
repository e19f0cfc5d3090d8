/*
 * Converts between plain text and menu captions, where '&' marks a shortcut letter.
 * MenuCaptionText doubles each '&', so "A&B" becomes "A&&B". PlainCaption reverses this and trims
 * the result.
 */
#include "windowkit/logic/captions.h"

#include "platform/text.h"

namespace windowkit {

std::string MenuCaptionText(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

std::string PlainCaption(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      // "&&" yields one '&' and skips its partner; a lone '&' is dropped.
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += caption[i];
  }
  return platform::Trim(out);
}

}  // namespace windowkit
