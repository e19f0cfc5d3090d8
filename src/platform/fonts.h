#pragma once
// Which font face the system gives for a name.
#include <string>

class QFont;

namespace platform {

// The face a label given the font name shows its text in. A name the
// system has, or one it deliberately stands a substitute in for (as
// fontconfig does for "Arial" with a face of the same metrics), comes back
// as it was given; a name it does not know comes back as the face it falls
// back to. Code page 1252 on both sides.
std::string GivenFontName(const std::string& name);

// The face a widget's font comes out in, by the same rule.
std::string FaceOf(const QFont& font);

}  // namespace platform
