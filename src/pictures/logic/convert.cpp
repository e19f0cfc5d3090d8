/*
 * Passes a conversion request straight to the platform converter and, on failure, keeps the
 * converter's error text in the pictures state.
 */
#include "pictures/logic/convert.h"

#include "pictures/logic/pictures_state.h"
#include "platform/pictures.h"

namespace pictures {

bool ConvertImage(const std::string& source, const std::string& target, const std::string& formatId, int quality,
                  const std::string& compression) {
  std::string error;
  if (platform::pictures::ConvertImage(source, target, formatId, quality, compression, error)) return true;
  // Only a failure overwrites WiaErrorText; a success leaves whatever text was there before.
  Pictures().WiaErrorText = error;
  return false;
}

}  // namespace pictures
