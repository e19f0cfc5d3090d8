/*
 * MenuCaptionText doubles every ampersand so data text shows literally in a menu; PlainCaption
 * drops single ampersand markers, turns "&&" into "&", and drops trailing spaces and a trailing
 * "&".
 */
#include "windowkit/logic/captions.h"

#include <gtest/gtest.h>

namespace {
using windowkit::MenuCaptionText;
using windowkit::PlainCaption;

TEST(Captions, DataTextAndSentenceForms) {
  EXPECT_EQ(MenuCaptionText("About A & B CEMETERY"), "About A && B CEMETERY");
  EXPECT_EQ(MenuCaptionText("&&"), "&&&&");
  EXPECT_EQ(PlainCaption("Print &Map  "), "Print Map");
  EXPECT_EQ(PlainCaption("Auto &Save &Limit"), "Auto Save Limit");
  EXPECT_EQ(PlainCaption("A && B"), "A & B");
  EXPECT_EQ(PlainCaption("Tail&"), "Tail");
}

}  // namespace
