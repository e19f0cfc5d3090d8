// A failed conversion leaves its reason for the caller until the next
// failure or a reset of the program's state.
#include "pictures/logic/convert.h"

#include <gtest/gtest.h>

#include "core/state_reset.h"
#include "pictures/logic/pictures_state.h"
#include "platform/pictures.h"

namespace {

TEST(PicturesConvert, FailureLeavesItsReasonForTheCaller) {
  core::ResetAllState();
  const std::string missing = "/nonexistent-plotward-folder/none.jpg";
  EXPECT_FALSE(pictures::ConvertImage(missing, "/nonexistent-plotward-folder/out.jpg",
                                      platform::pictures::kJpegFormatId, 15, "LZW"));
  const std::string text = pictures::Pictures().WiaErrorText;
  EXPECT_EQ(text.rfind("!!!!!  WIA IMAGE CONVERT ERRUR !!!!!\r\r", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - missing.size() - 7), "\rFile: " + missing);

  EXPECT_FALSE(pictures::ConvertImage(missing, "/tmp/x.jpg", "{0}", 15, ""));
  EXPECT_NE(pictures::Pictures().WiaErrorText, text) << "each failure writes its own reason";
  core::ResetAllState();
  EXPECT_EQ(pictures::Pictures().WiaErrorText, "");
}

}  // namespace
