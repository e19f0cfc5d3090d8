// Blank lot forms and the multiple-lot lists without windows: the blank
// form's defaults and checks, the numbered PDF files of its copies, the lot
// ids listed, how they are shown and sorted, and MultiLotList.
#include "printing/logic/lotforms.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"

namespace {

using platform::MsgResult;
using printing::BlankBox;
using printing::BlankFormBoxes;

TEST(BlankFormDefaults, CommentShareOf37LinesThenAThirdOfTheRestToTheOwnerGrid) {
  struct Case {
    int pct;
    std::string owner, burial;
  };
  // 50 %: 18.5 comment lines round to 18 (half to even), 19 left: 6 and 13.
  for (const Case& c : {Case{20, "10", "20"}, Case{0, "12", "25"}, Case{50, "6", "13"}, Case{100, "0", "0"}}) {
    const BlankFormBoxes b = printing::BlankFormDefaults(c.pct);
    EXPECT_EQ(b.owner, c.owner) << c.pct;
    EXPECT_EQ(b.burial, c.burial) << c.pct;
    EXPECT_EQ(b.copies, "1");
  }
}

TEST(BlankFormBoxes, ReadByLeadingNumberHeldToSixteenBitsThenRounded) {
  EXPECT_EQ(printing::ReadBlankBox("1e12"), 32767);
  EXPECT_EQ(printing::ReadBlankBox("-1e12"), -32768);
  EXPECT_EQ(printing::ReadBlankBox("abc"), 0);
  EXPECT_EQ(printing::ReadBlankBox(" 7 lines"), 7);
  EXPECT_EQ(printing::ReadBlankBox("2.5"), 2);
  EXPECT_EQ(printing::ReadBlankBox("3.5"), 4);
}

// One OK: the boxes, the Yes/No answers given in order, and what follows.
struct CheckCase {
  BlankFormBoxes boxes;
  std::vector<std::pair<std::string, MsgResult>> prompts;  // fragment, answer
  bool accepted;
  BlankBox focus;
  int32_t owner, comments, copies;  // when accepted
};

TEST(BlankFormCheck, TheFirstFailingCheckSpeaksAndNamesItsBox) {
  const MsgResult OK = MsgResult::OK, Yes = MsgResult::Yes, No = MsgResult::No;
  const std::string seven = "--- COMMENT BLANK LINES WILL BE: 7 ---";
  const CheckCase cases[] = {
      {{"10", "20", "1"}, {{seven, Yes}}, true, BlankBox::None, 10, 7, 1},
      {{"20", "17", "1"}, {{"!!! BURIAL PLUS OWNER BLANKS CAN NOT EXCEED 36 !!!", OK}}, false, BlankBox::Owner, 0, 0, 0},
      {{"1", "35", "1"}, {{"WILL BE: 1 ---", Yes}}, true, BlankBox::None, 1, 1, 1},
      {{"1e12", "20", "1"}, {{"!!! OWNER BLANKS CAN NOT EXCEED 35 !!!", OK}}, false, BlankBox::Owner, 0, 0, 0},
      {{"0.4", "20", "1"}, {{"!!! OWNER BLANKS CAN NOT BE LESS THAN 1 !!!", OK}}, false, BlankBox::Owner, 0, 0, 0},
      {{"10", "36", "1"}, {{"!!! BURIAL BLANKS CAN NOT EXCEED 35 !!!", OK}}, false, BlankBox::Burial, 0, 0, 0},
      {{"10", "x", "1"}, {{"!!! BURIAL BLANKS CAN NOT BE LESS THAN 1 !!!", OK}}, false, BlankBox::Burial, 0, 0, 0},
      // No at the confirmation leaves the focus where it was.
      {{"10", "20", "1"}, {{seven, No}}, false, BlankBox::None, 0, 0, 0},
      // The copies are checked only after the comment lines are confirmed.
      {{"10", "20", "abc"}, {{seven, Yes}, {"!!! COPIES CAN NOT BE LESS THAN 1 !!!", OK}}, false, BlankBox::Copies, 0, 0, 0},
      {{"10", "20", "4"}, {{seven, Yes}, {"!!! MORE THAN 3 COPIES REQUESTED !!!", No}}, false, BlankBox::Copies, 0, 0, 0},
      {{"10", "20", "4"}, {{seven, Yes}, {"Are you sure?", Yes}}, true, BlankBox::None, 10, 7, 4},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.boxes.owner + "/" + c.boxes.burial + "/" + c.boxes.copies);
    platform::ScriptedPromptsScope prompts;
    for (const auto& [fragment, answer] : c.prompts) prompts->ExpectMessage(fragment, answer);
    const printing::BlankFormCheck got = printing::CheckBlankForm(c.boxes);
    EXPECT_TRUE(prompts->AllAnswered());
    EXPECT_EQ(got.accepted, c.accepted);
    EXPECT_EQ(got.focus, c.focus);
    if (c.accepted) {
      EXPECT_EQ(got.lines.OwnerLines, c.owner);
      EXPECT_EQ(got.lines.CommentLines, c.comments);
      EXPECT_EQ(got.lines.Copies, c.copies);
      EXPECT_FALSE(got.lines.Cancelled);
    }
  }
}

TEST(BlankFormCheck, ConfirmationLinesAreJoinedByCarriageReturns) {
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("", MsgResult::No);
  printing::CheckBlankForm({"10", "20", "1"});
  ASSERT_EQ(prompts->Transcript().size(), 1u);
  EXPECT_EQ(prompts->Transcript()[0].text,
            "--- COMMENT BLANK LINES WILL BE: 7 ---\r\rIf acceptable hit the YES button else NO");
}

TEST(BlankFormCopies, FurtherCopiesAreNumberedAndNeverReplaceAFile) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  const std::string first = root + "/forms.pdf";
  ASSERT_EQ(platform::files::WriteLines(root + "/forms (2).pdf", {"someone else's"}), 0);
  int32_t after = 0;
  EXPECT_EQ(printing::NextCopyPdfPath(first, after), first);
  EXPECT_EQ(printing::NextCopyPdfPath(first, after), root + "/forms (3).pdf");
  EXPECT_EQ(printing::NextCopyPdfPath(first, after), root + "/forms (4).pdf");
  int32_t upper = 1;
  EXPECT_EQ(printing::NextCopyPdfPath(root + "/F.PDF", upper), root + "/F (2).PDF");
}

class LotListTest : public ::testing::Test {
 protected:
  void SetUp() override { core::ResetAllState(); }
  void TearDown() override { core::ResetAllState(); }
  // Struc rows 0 to 6 are header rows; from 7 on, the given types and ids.
  static void SetRows(const std::vector<std::pair<std::string, std::string>>& rows) {
    core::StructureModelState& m = core::StructureModel();
    m.StrucTypes.assign(7, "LOT");  // header rows never list
    m.StrucIds.assign(7, "H");
    for (const auto& [type, id] : rows) {
      m.StrucTypes.push_back(type);
      m.StrucIds.push_back(id);
    }
  }
  static std::vector<std::string> Shown(const std::vector<printing::LotListItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.shown);
    return out;
  }
};

TEST_F(LotListTest, LotRowsFromSevenListedOnceEach) {
  SetRows({{"MAP", "1"}, {"LOT", "12"}, {"BLK", "A"}, {"LOT", "A3"}, {"LOT", "1"}, {"LOT", "12"}, {"GRV", "F"}});
  EXPECT_EQ(printing::StructureLotIds(), (std::vector<std::string>{"12", "A3", "1"}));
}

TEST_F(LotListTest, ShownRightAlignedWithDotsAndSortedByBytes) {
  const std::vector<std::string> ids = {"A3", "12", "1"};
  const auto items = printing::LotListItems(ids, printing::LotListWidth(ids));
  EXPECT_EQ(Shown(items), (std::vector<std::string>{"....1", "...12", "...A3"}));
  EXPECT_EQ(items[1].id, "12");

  // A longer id widens every item, so two ids with the same tail differ.
  const std::vector<std::string> longer = {"123456", "23456", "7"};
  const auto wide = printing::LotListItems(longer, printing::LotListWidth(longer));
  EXPECT_EQ(Shown(wide), (std::vector<std::string>{".....7", ".23456", "123456"}));
  EXPECT_EQ(wide[2].id, "123456");

  // Code page bytes, unsigned: the euro sign (0x80) after "9" and before
  // "\xC9" (its Unicode value, U+20AC, would put it last).
  const std::vector<std::string> high = {"\xC9", "\x80", "9"};
  EXPECT_EQ(Shown(printing::LotListItems(high, 5)), (std::vector<std::string>{"....9", "....\x80", "....\xC9"}));
}

TEST_F(LotListTest, MultiLotListJoinsTheIds) {
  EXPECT_EQ(printing::BuildMultiLotList({"1", "12", "A3"}), "1,12,A3");
  EXPECT_EQ(printing::BuildMultiLotList({}), "");
}

}  // namespace
