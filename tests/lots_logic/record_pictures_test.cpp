// Fitting pictures into the record form's areas and the picture shown after
// a delete.
#include "lots/logic/record_pictures.h"

#include <gtest/gtest.h>

namespace {

// The expected fit keeps the picture's own proportions. 2000x1000 in 400x300 is limited by width:
// 400/2000 gives 400x200. 1000x2000 is limited by height: 300/2000 gives 150x300. A 4000x1 strip
// still gets a height of 1. A zero side of the picture or of the box gives shown false and 0x0.
TEST(RecordPictures, APictureFitsItsBoxAtItsOwnProportions) {
  struct Case {
    int boxW, boxH, w, h;
    bool shown;
    int fitW, fitH;
  } cases[] = {{400, 300, 2000, 1000, true, 400, 200}, {400, 300, 1000, 2000, true, 150, 300},
               {400, 300, 0, 0, false, 0, 0},          {400, 300, 10, 0, false, 0, 0},
               {400, 300, 4000, 1, true, 400, 1},      {0, 300, 10, 10, false, 0, 0}};
  for (const Case& c : cases) {
    const lots::PictureFit f = lots::FitPicture(c.boxW, c.boxH, c.w, c.h);
    EXPECT_EQ(f.shown, c.shown) << c.w << "x" << c.h;
    EXPECT_EQ(f.width, c.fitW) << c.w << "x" << c.h;
    EXPECT_EQ(f.height, c.fitH) << c.w << "x" << c.h;
  }
}

// Removing position 2 of 3 shows 3, removing the last of 3 wraps to 1, and removing the only
// picture gives 0, none. PositionInSet counts from 1 and matches case exactly, so "l1.jpg" gives
// 0.
TEST(RecordPictures, AfterADeleteTheNextPictureShowsOrTheFirstOrNone) {
  struct Case {
    int32_t count, position, next;
  } cases[] = {{3, 2, 3}, {3, 3, 1}, {1, 1, 0}, {3, 1, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(lots::PositionAfterDelete(c.count, c.position), c.next) << c.count << "," << c.position;
  const std::vector<std::string> set = {"L1.jpg", "L1(1).jpg"};
  EXPECT_EQ(lots::PositionInSet("L1(1).jpg", set), 2);
  EXPECT_EQ(lots::PositionInSet("l1.jpg", set), 0);
}

}  // namespace
