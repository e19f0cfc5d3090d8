#pragma once
// Menu captions and data text: a caption carries its mnemonic as "&" (a
// literal "&" doubled), so data text shown as a caption and a caption quoted
// in a sentence each need the other form.
#include <string>

namespace windowkit {

// Data text shown as a menu caption: every "&" doubled, so none becomes a
// mnemonic.
std::string MenuCaptionText(const std::string& text);
// A caption as a sentence: mnemonic "&" taken out ("&&" gives "&"), outer
// blanks trimmed.
std::string PlainCaption(const std::string& caption);

}  // namespace windowkit
