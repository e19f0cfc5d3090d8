// The cemetery information form's figures from a structure model made in
// memory, and the text they are shown in.
#include "settings/logic/cemetery_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strucmodel_state.h"
#include "core/tablegrid.h"

namespace {

struct Rec {
  const char* type;
  float x, y;
  int32_t firstMbr;
};

// Rows 0 to 6 are the header rows; the records follow from row 7.
core::StructureModelState Model(const std::vector<Rec>& recs) {
  core::StructureModelState m;
  m.StrucRcds.resize(size_t(core::kFirstRecordRow));
  m.StrucTypes.resize(size_t(core::kFirstRecordRow));
  for (const Rec& r : recs) {
    core::StrucRcd s;
    s.XSize = r.x;
    s.YSize = r.y;
    s.FirstMbr = r.firstMbr;
    m.StrucRcds.push_back(s);
    m.StrucTypes.push_back(r.type);
  }
  return m;
}

TEST(CemeteryStats, LotsCountTheirTypesGravesAndLotsWithoutATypeCountNone) {
  // Rows: 7 CEM, 8 LTY 2x3, 9 GRV, 10 LTY 1x1, 11 GRV, 12-13 lots of 2x3,
  // 14 a lot of 1x1, 15 a lot without type, 16 a lot whose "type" is a GRV,
  // 17 a lot pointing past the table, 18 a lot of a type 2.5 x 1.5 (row 19).
  const core::StructureModelState m = Model({{"CEM", 100, 100, 0},
                                             {"LTY", 2, 3, 9},
                                             {"GRV", 36, 96, 0},
                                             {"LTY", 1, 1, 11},
                                             {"GRV", 36, 96, 0},
                                             {"LOT", 72, 288, 8},
                                             {"LOT", 72, 288, 8},
                                             {"LOT", 36, 96, 10},
                                             {"LOT", 36, 96, 0},
                                             {"LOT", 36, 96, 9},
                                             {"LOT", 36, 96, 99999},
                                             {"LOT", 36, 96, 19},
                                             {"LTY", 2.5f, 1.5f, 0}});
  const settings::CemeteryStats s = settings::ComputeCemeteryStats(m);
  EXPECT_EQ(s.Graves, 6 + 6 + 1 + 2 * 2);  // 2.5 -> 2 and 1.5 -> 2, halves to even
  EXPECT_EQ(s.Lots, 7);

  // The case of the form's description: 13 graves in 4 lots.
  const settings::CemeteryStats four = settings::ComputeCemeteryStats(Model(
      {{"LTY", 2, 3, 0}, {"LTY", 1, 1, 0}, {"LOT", 1, 1, 7}, {"LOT", 1, 1, 7}, {"LOT", 1, 1, 8}, {"LOT", 1, 1, 0}}));
  EXPECT_EQ(four.Graves, 13);
  EXPECT_EQ(four.Lots, 4);
}

TEST(CemeteryStats, SizeAndAreaLinesLineUpTheirColons) {
  struct Case {
    std::vector<Rec> recs;
    std::string width, height, area;
  } cases[] = {
      {{{"CEM", 1234, 60, 0}}, "102'10\"", "5'0\"", ".01"},
      {{{"CEM", 1200, 1200, 0}}, "100'0\"", "100'0\"", ".23"},
      // 3.6e9 square inches: past the 32-bit range, and no failure.
      {{{"CEM", 60000, 60000, 0}}, "5000'0\"", "5000'0\"", "573.92"},
      {{{"CEM", 11.5f, 12.5f, 0}}, "1'0\"", "1'0\"", "0"},  // halves to even: 12 x 12, under .005 acres
      {{{"LOT", 5, 5, 0}}, "0'0\"", "0'0\"", "0"},            // no CEM record
      {{{"CEM", 10, 10, 0}, {"CEM", 2400, 3600, 0}}, "200'0\"", "300'0\"", "1.38"},  // the last one counts
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = settings::CemeteryStatsLines(settings::ComputeCemeteryStats(Model(c.recs)));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], " Cemetery Width: " + c.width);
    EXPECT_EQ(lines[3], "Cemetery Height: " + c.height);
    EXPECT_EQ(lines[4], "  Cemetery Area: " + c.area + " acres");
    for (const std::string& l : lines) EXPECT_EQ(l.find(':'), 15u) << l;
  }
  EXPECT_EQ(settings::CemeteryStatsLines(settings::ComputeCemeteryStats(Model({})))[0], "   Total graves: 0");
  EXPECT_EQ(settings::AcresText(2), "2.");
  EXPECT_EQ(settings::AcresText(0.001), "0");
}

TEST(CemeteryInfoTexts, HeadingAndCaptionInCapitalsAndCommentsShownWithLineFeeds) {
  EXPECT_EQ(settings::CemeteryInfoHeading("Stra\xdf" "e", "CEMETERY"), "STRA\xdf" "E CEMETERY INFORMATION");
  EXPECT_EQ(settings::CemeteryInfoCaption("\xe9glise"), "\xc9GLISE CEMETERY INFORMATION");
  EXPECT_EQ(settings::CommentsForBox("a/1b/0c/n/kd"), "a,b/c\nd");
}

}  // namespace
