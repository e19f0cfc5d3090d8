#include "render/lot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "core/options_state.h"
#include "core/recordedits.h"
#include "core/recordedits_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/surface.h"
#include "render/drawing_state.h"
#include "render/drawmap.h"
#include "support/grave_rows_fixture.h"
#include "support/recorded_calls.h"
#include "support/struc_fixture.h"
#include "render/colors_fixture.h"

using platform::ImageSurface;
using platform::RecordingSurface;
using render::Drawing;

namespace {

using render_test::kWhite;

// Two lots of 2 x 3 lot types with 20 x 20 cells (A02's always full), drawn at one pixel per
// map unit: A01 at (10, 10) and A02 at (60, 10).
class LotCellsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
  }
  void TearDown() override { Drawing().reset(); }
  void Make(const std::string& ids) {
    s_ = std::make_unique<struc_test::StrucBuilder>();
    const int32_t sec = s_->Add("SEC", "1", s_->map, "", 0, 0, 200, 100);
    const int32_t blk = s_->Add("BLK", "A", sec, "", 0, 0, 200, 100);
    const int32_t lty = s_->AddLotType("L6", 2, 3, ids, 20, 20);
    const int32_t full = s_->AddLotType("F6", 2, 3, "/1/2/3/4/5/6/", 20, 20);
    lot = Place(s_->AddLot("A01", blk, lty), 10);
    lot2 = Place(s_->AddLot("A02", blk, full), 60);
    s_->Build();
    switches_.PrintingBlankLot = true;  // no lot numbers over the cells probed
  }
  int32_t Place(int32_t r, float x) {
    const auto& c = core::StructureModel().StrucCols;
    s_->Set(r, c.Xcoord, std::to_string(int(x)));
    s_->Set(r, c.Ycoord, "10");
    s_->Set(r, c.XSize, "40");
    s_->Set(r, c.YSize, "60");
    return r;
  }
  ImageSurface& Draw(const std::string& opts) {
    img_ = std::make_unique<ImageSurface>(200, 100);
    render::DrawRequest request = switches_;
    request.Surface = img_.get();
    request.Level = render::DetailLevel::GraveIds;
    request.SetOptions(opts);
    render::DrawMap(request, 0, 0, 200, 100, s_->map);
    return *img_;
  }
  // The fill of grave k of a lot whose left edge is at x: a pixel inside its
  // cell's top-left corner, clear of the grave id at the cell's foot.
  unsigned Fill(int32_t k, int x) {
    const int i = (k - 1) / 3, n = 2 - (k - 1) % 3;
    return img_->Pixel(x + 20 * i + 4, 10 + 20 * n + 4);
  }
  std::unique_ptr<struc_test::StrucBuilder> s_;
  std::unique_ptr<ImageSurface> img_;
  render::DrawRequest switches_;  // the window switches of the drawings
  int32_t lot = 0, lot2 = 0;
};

// Grave 1 is the bottom of the left column; numbers run up each column.
TEST_F(LotCellsTest, GraveNumberingBySelectedCell) {
  Make("/1/2/3/4/5/6/");
  const unsigned sel = core::Options().SelectColor;
  for (int32_t k = 1; k <= 6; ++k) {
    core::StructureModel().StrucRcds[lot].SearchBits = 1 << k;
    Draw("sel");
    for (int32_t j = 1; j <= 6; ++j) EXPECT_EQ(Fill(j, 10), j == k ? sel : kWhite) << "bit " << k << " grave " << j;
  }
}

TEST_F(LotCellsTest, SelectionAndCloseUpColours) {
  Make("/1/2/3/4/5/6/");
  const auto& g = core::Options();
  const struct {
    const char* opts;
    bool web, closeUp;
    unsigned selected, plain, otherLot;
  } cases[] = {
      {"sel", false, false, g.SelectColor, kWhite, g.SelectColor},
      {"sel,prt", false, false, g.SelectPrintColor, kWhite, g.SelectPrintColor},
      {"sel", true, false, g.SelectPrintColor, kWhite, g.SelectPrintColor},  // web pictures: grey
      {"", false, false, kWhite, kWhite, kWhite},                            // selection not shown
      {"sel", false, true, kWhite, kWhite, g.SelectPrintColor},  // close-up: current white, others grey
  };
  for (const auto& c : cases) {
    core::StructureModel().CurLot = lot;
    core::StructureModel().StrucRcds[lot].SearchBits = 1 << 2;
    core::StructureModel().StrucRcds[lot2].SearchBits = 1 << 2;
    switches_.WebMapMode = c.web;
    switches_.LotCloseUpMode = c.closeUp;
    Draw(c.opts);
    SCOPED_TRACE(std::string(c.opts) + (c.web ? " web" : "") + (c.closeUp ? " close-up" : ""));
    EXPECT_EQ(Fill(2, 10), c.selected);
    EXPECT_EQ(Fill(1, 10), c.plain);
    EXPECT_EQ(Fill(2, 60), c.otherLot);
  }
}

// A "*" place draws no cell, and its lot gets no outline of its own.
TEST_F(LotCellsTest, PlaceWithoutGraveHasNoCellAndNoOutline) {
  Make("/1/2/*/4/5/6/");
  core::StructureModel().StrucRcds[lot].SearchBits = 1 << 3;
  Draw("sel");
  EXPECT_EQ(Fill(3, 10), kWhite);
  EXPECT_EQ(img_->Pixel(15, 10), kWhite) << "no outline along grave 3's top";
  EXPECT_EQ(img_->Pixel(35, 10), 0u) << "grave 6 draws its own edge";
  EXPECT_EQ(img_->Pixel(65, 10), 0u) << "the full lot keeps its outline";
}

// Names at "nam" on a lot type of 2 x 2 cells 200 wide and 80 high (name
// lines 12 high).
class LotNamesTest : public grave_rows_test::RecordWorld {
 protected:
  void SetUp() override {
    RecordWorld::SetUp();
    Drawing().reset();
    const auto& c = core::StructureModel().StrucCols;
    struc->Set(lty + 1, c.XSize, "200");
    struc->Set(lty + 1, c.YSize, "80");
    struc->Build();
    core::InsertColumn(*grid, grid->Cols(), "Vet", "T", 4);
    core::Tables().GrvCols.Vet = grid->Cols() - 1;
    core::InsertColumn(*grid, grid->Cols(), "Burial Id", "T", 8);
    core::Tables().GrvCols.BurialId = grid->Cols() - 1;
  }
  void TearDown() override {
    Drawing().reset();
    RecordWorld::TearDown();
  }
  int32_t Row(const std::string& typ, const std::string& first, const std::string& grave = "1",
              const std::string& lotId = "A01") {
    grave_rows_test::GraveRow v;
    v.typ = typ, v.first = first, v.grave = grave, v.lot = lotId;
    return Add(v);
  }
  std::vector<RecordingSurface::Call> Draw(int32_t which) {
    Link();
    RecordingSurface rec(400, 400);
    render::DrawMap(render::DrawRequest(rec, "nam", ""), 0, 0, 400, 400, which, result_);
    return rec.Calls("Print");
  }
  static std::vector<std::string> Texts(const std::vector<RecordingSurface::Call>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.text);
    return out;
  }
  static bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
  render::DrawResult result_;  // what the drawings record, kept as a window keeps it
};

// The three latest rows above the owner line; a second owner takes the
// owner line and the earlier one a burial slot above the burials so far.
TEST_F(LotNamesTest, SlotsAndGraveLineRows) {
  const int32_t b1 = Row("B", "B1"), o1 = Row("O", "O1"), b2 = Row("B", "B2"), b3 = Row("B", "B3");
  const int32_t o2 = Row("O", "O2"), b4 = Row("B", "B4"), b5 = Row("B", "B5");
  Row("C", "C1");
  const int32_t x = Row("B", "X", "2");
  (void)b1, (void)o1, (void)b2;
  core::StructureModel().CurLot = lot;
  result_.MapGraveLineRows[1][5] = 77;  // lines past 4 are not this drawing's
  const auto texts = Texts(Draw(lot));
  const auto& rows = result_.MapGraveLineRows;
  EXPECT_EQ(rows[1], (std::array<int32_t, 7>{o2, b5, b4, b3, 0, 77, 0}));
  EXPECT_EQ(rows[2], (std::array<int32_t, 7>{0, x, 0, 0, 0, 0, 0}));
  for (const char* shown : {" SMITH, B5", " SMITH, B4", " SMITH, B3", " 1  Own: SMITH, O2", " SMITH, X"})
    EXPECT_TRUE(Has(texts, shown)) << shown;
  for (const auto& t : texts)
    for (const char* hidden : {"B1", "B2", "O1", "C1"}) EXPECT_EQ(t.find(hidden), std::string::npos) << t;

  // Another lot drawn leaves the current lot's record alone; with only
  // burials drawn the owner line shows its grave id alone.
  core::Options().MapNameTypes = "B";
  const auto again = Texts(Draw(lot2));
  EXPECT_EQ(result_.MapGraveLineRows[1][0], o2);
  core::Options().MapNameTypes = "B";
  const auto burialsOnly = Texts(Draw(lot));
  EXPECT_EQ(result_.MapGraveLineRows[1][0], 0);
  EXPECT_TRUE(Has(burialsOnly, " 1"));
}

TEST_F(LotNamesTest, ReservedVeteranAndYearMarks) {
  QTemporaryDir pics;
  core::Options().PicDir = pics.path().toStdString();
  QFile(pics.path() + "/OBTP1.jpg").open(QIODevice::WriteOnly);
  core::Options().IncludeYearInLot = "NO";
  Row("R", "ANN", "1");
  grid->SetText(Row("B", "ANN", "2"), core::Tables().GrvCols.Vet, "Y");
  grid->SetText(Row("B", "", "3"), core::Tables().GrvCols.Vet, "Y");  // no first name
  const auto off = Texts(Draw(lot));
  EXPECT_TRUE(Has(off, " *SMITH, ANN")) << "reserved: asterisk in front";
  EXPECT_TRUE(Has(off, " SMITH, AN*")) << "veteran: last character replaced";
  EXPECT_TRUE(Has(off, " SMITH, *")) << "veteran without first name: appended";

  core::Options().IncludeYearInLot = "YES";
  Row("R", "ANN", "1", "A02");
  grave_rows_test::GraveRow dead;
  dead.lot = "A02", dead.grave = "2", dead.death = "5/1/1990";
  grid->SetText(Add(dead), core::Tables().GrvCols.BurialId, "P1");
  const auto on = Draw(lot2);
  const auto texts = Texts(on);
  EXPECT_TRUE(Has(texts, " SMITH, ANN"));
  EXPECT_TRUE(Has(texts, "Rsvd"));
  EXPECT_TRUE(Has(texts, "1990"));
  // Grave 2 (with the picture) is the top cell, grave 1 the bottom one.
  int seen = 0;
  for (const auto& c : on)
    if (c.text == " SMITH, ANN") {
      ++seen;
      EXPECT_EQ(c.color, c.args[1] < 80 ? 0x0000FFu : 0u) << "red only with a picture, at y " << c.args[1];
    }
  EXPECT_EQ(seen, 2);
}

// The picture set of the record being edited is the edit's own: a drawing
// of its lot while the record form is open (names of burials with pictures
// in red) leaves the set alone, so changing the id renames the edited
// burial's pictures and no one else's.
TEST_F(LotNamesTest, DrawingDuringAnEditKeepsTheEditedPictureSet) {
  QTemporaryDir pics;
  core::Options().PicDir = pics.path().toStdString();
  for (const char* name : {"OBTP1.jpg", "OBTP2.jpg"}) QFile(pics.path() + "/" + name).open(QIODevice::WriteOnly);
  const int32_t idCol = core::Tables().GrvCols.BurialId;
  const int32_t p1 = Row("B", "ANN", "1");
  grid->SetText(p1, idCol, "P1");
  grid->SetText(Row("B", "BOB", "2"), idCol, "P2");
  Link();
  core::EditInfo& e = core::RecordEdits().EditState;
  e.Grid = grid;
  e.Row = p1;
  core::LoadEditRow();
  const std::vector<std::string> set{"OBTP1.jpg"};
  ASSERT_EQ(core::RecordEdits().BurialPicSet, set);

  int red = 0;
  for (const auto& c : Draw(lot))
    if (c.text.find("SMITH, ") != std::string::npos && c.color == 0x0000FFu) ++red;
  EXPECT_EQ(red, 2) << "both burials drawn as having pictures";
  EXPECT_EQ(core::RecordEdits().BurialPicSet, set);

  e.NewValues[size_t(idCol)] = "P9";
  core::UpdateRecord();
  EXPECT_EQ(e.Result, "OK");
  std::vector<std::string> files;
  for (const QString& f : QDir(pics.path()).entryList(QDir::Files, QDir::Name)) files.push_back(f.toStdString());
  EXPECT_EQ(files, (std::vector<std::string>{"OBTP2.jpg", "OBTP9(1).jpg"}));
}

TEST_F(LotNamesTest, CampgroundSite) {
  core::Options().SiteKind = "CAMPGROUND";
  Row("O", "BOB");  // the holder: last name SMITH
  grid->SetText(Row("B", ""), core::Tables().GrvCols.Vet, "Y");
  const auto texts = Texts(Draw(lot));
  EXPECT_TRUE(Has(texts, "SMITH"));
  EXPECT_TRUE(Has(texts, "*"));
  EXPECT_TRUE(Has(texts, "(A01)"));
  EXPECT_FALSE(Has(texts, "A01")) << "no lot number";
}

// The close-up fills the current lot white and the line of the highlighted
// record in the selection colour.
TEST_F(LotNamesTest, CloseUpHighlightsTheLine) {
  core::Options().IncludeYearInLot = "NO";
  const int32_t b = Row("B", "ANN");
  core::StructureModel().CurLot = lot;
  Link();
  ImageSurface img(400, 400);
  render::DrawRequest closeUp(img, "nam", "");
  closeUp.LotCloseUpMode = true;
  closeUp.MapHiliteRecord = b;
  render::DrawMap(closeUp, 0, 0, 400, 400, lot);
  // Grave 1 is the cell at (0, 80); burial line 1 runs from y 136 to 148.
  EXPECT_EQ(img.Pixel(180, 142), core::Options().SelectColor);
  EXPECT_EQ(img.Pixel(180, 130), kWhite);
  EXPECT_EQ(img.Pixel(180, 154), kWhite) << "the owner line is not highlighted";
}

// Two drawings on two surfaces, one after the other in either order, come
// out as each does alone: nothing of one request (level, options, switches,
// title) or of its scratch (turn, pens, fonts, the web map's title) reaches
// the other, and only the drawing of the current lot at "nam" records its
// name lines.
TEST_F(LotNamesTest, TwoSurfacesDrawnInTurnAsEachAlone) {
  const int32_t o1 = Row("O", "O1"), b1 = Row("B", "B1");
  Row("B", "X", "2");
  auto& options = core::Options();
  auto& model = core::StructureModel();
  const int32_t blk = model.StrucRcds[lot].OwnNo, sec = model.StrucRcds[blk].OwnNo;
  struc->Set(blk, model.StrucCols.attr, "ROT.30.200.80");
  struc->Add("NAM", "1", sec, "", 0, 300, 400, 60);
  struc->Build();
  Link();
  options.CemeteryName = "Elm Hill";
  model.CurLot = lot;
  model.StrucRcds[lot].SearchBits = 1 << 2;

  render::DrawRequest print;  // a printed map for the web site
  print.Level = render::ParseDetailLevel("grv");
  print.SetOptions("PRT");
  print.WebMapMode = true;
  render::DrawRequest screen;  // the close-up of a window with the preview open
  screen.Level = render::ParseDetailLevel("nam");
  screen.SetOptions("CUR,SEL");
  screen.LotCloseUpMode = screen.MapPreviewActive = true;
  screen.MapHiliteRecord = b1;
  screen.MapHeaderText = "SECTION 1";

  struct Drawn {
    std::vector<std::string> calls;
    render::GraveLineRows rows;
  };
  auto draw = [&](render::DrawRequest request, RecordingSurface& on) {
    request.Surface = &on;
    const render::DrawResult result = render::DrawMap(request, 0, 0, 400, 400, sec);
    EXPECT_EQ(render::DrawTarget(), nullptr);
    EXPECT_EQ(Drawing().Result, nullptr);
    return Drawn{test_support::CallLines(on), result.MapGraveLineRows};
  };
  RecordingSurface a(400, 400), b(400, 400);
  const Drawn printAlone = draw(print, a), screenAlone = draw(screen, b);
  EXPECT_TRUE(Has(Texts(a.Calls("Print")), "ELM HILL CEMETERY"));
  EXPECT_TRUE(Has(Texts(b.Calls("Print")), "SECTION 1"));
  EXPECT_EQ(printAlone.rows, render::GraveLineRows{});
  EXPECT_EQ(screenAlone.rows[1][0], o1);
  EXPECT_EQ(screenAlone.rows[1][1], b1);
  for (bool printFirst : {true, false}) {
    SCOPED_TRACE(printFirst ? "print first" : "screen first");
    RecordingSurface p(400, 400), s(400, 400);
    const Drawn first = printFirst ? draw(print, p) : draw(screen, s);
    const Drawn second = printFirst ? draw(screen, s) : draw(print, p);
    const Drawn& printed = printFirst ? first : second;
    const Drawn& shown = printFirst ? second : first;
    EXPECT_EQ(printed.calls, printAlone.calls);
    EXPECT_EQ(shown.calls, screenAlone.calls);
    EXPECT_EQ(printed.rows, printAlone.rows);
    EXPECT_EQ(shown.rows, screenAlone.rows);
  }
}

}  // namespace
