#pragma once
// Picture conversion as the big picture window and the web build ask for
// it: platform::pictures::ConvertImage, its failure kept for the caller to
// show.
#include <string>

namespace pictures {

// True when target was written; on a failure false, and Pictures().WiaErrorText
// holds the reason (see platform/pictures.h).
bool ConvertImage(const std::string& source, const std::string& target, const std::string& formatId, int quality,
                  const std::string& compression);

}  // namespace pictures
