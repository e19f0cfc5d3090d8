// The name index of the sample cemetery under the main window: laid out as
// the preview lays it out, shown sorted in the select table, and written as
// the map bitmap.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <string>

#include "core/corewindows.h"
#include "core/database.h"
#include "core/filehelpers.h"
#include "core/options.h"
#include "core/printer_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "mainwindow/frm1.h"
#include "platform/files.h"
#include "platform/flexgrid.h"
#include "platform/fonts.h"
#include "platform/scripted_prompts.h"
#include "platform/text.h"
#include "printing/logic/mapbitmap.h"
#include "printing/logic/nameindex_options.h"
#include "render/nameindex.h"
#include "render/nameindex_state.h"
#include "support/test_paths.h"

namespace {
namespace pf = platform::files;
using platform::MsgResult;

TEST(NameIndexSample, LaidOutSortedAndWrittenAsBitmap) {
  core::ResetAllState();
  auto window = std::make_unique<frm1>();
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  core::StartUpState& g = core::StartUpValues();
  g.WorkDir = root + "/work";
  g.PicsRoot = root + "/data/PICS";
  g.UpdateRoot = root + "/data/UPDATE";
  ASSERT_EQ(pf::MakeDir(g.WorkDir), 0);
  ASSERT_EQ(pf::MakeDir(root + "/out"), 0);
  g.DataBasePath = root + "/hill.cmf";
  ASSERT_EQ(pf::CopyFile(PLOTWARD_SHARE_DIR + "/sample.cmf", g.DataBasePath), 0);
  window->resize(1024, 700);
  window->show();
  platform::ScriptedPromptsScope prompts;
  if (platform::GivenFontName("Arial") != "Arial") prompts->ExpectMessage("MAP FONT INVALID", MsgResult::OK);
  core::LoadDataBase(g.DataBasePath);
  core::FormInitialize("Initializing.");
  g.ScreenDpiX = g.ScreenDpiY = 96;

  // The preview's choice: the whole cemetery, its map inset at the lower right.
  render::NameIndexLayout& layout = render::NameIndexPage().Layout;
  layout.IdxScopeRcd = layout.IdxInsetRcd = core::FindStrucRcd("1", "CEM");
  printing::IndexOptionControls controls;
  printing::ShowIndexOptions(controls);
  controls.optPosition = 8;
  controls.txtCemWidth = "3";
  ASSERT_TRUE(printing::PrepareIndexPreview(controls, "BIG"));
  EXPECT_EQ(layout.IdxNameCount, 63);
  EXPECT_EQ(core::GetConfigValue("IdxCemPos"), "9");

  // The select table shows every grave row sorted by Last, then First
  // (the sample keeps First left of Last).
  const core::TableGrid& report = core::SelectTable().ReportGrid;
  const int32_t first = core::Tables().GrvCols.First, last = core::Tables().GrvCols.Last;
  ASSERT_LT(first, last);
  EXPECT_EQ(window->msfReport->model()->rowCount(), 63);
  auto key = [&](int32_t r) {
    return std::make_pair(platform::UpperCase(report.Text(r, last)), platform::UpperCase(report.Text(r, first)));
  };
  for (int32_t r = core::kFirstRecordRow + 1; r < report.Rows(); ++r)
    EXPECT_LE(key(r - 1), key(r)) << "row " << r;

  // Layouts whose first sizing left names out: a large page with a small
  // inset at the upper left, a low one with an inset as wide as the page in
  // its middle (where the legend is forced). Every name is placed.
  struct Page {
    const char *width, *height, *inset;
    int position;
    bool legendForced;
  } pages[] = {{"36", "24", "4", 0, false}, {"10", "3", "10", 4, true}};
  for (const Page& p : pages) {
    printing::IndexOptionControls box = controls;
    box.txtIdxWid = p.width, box.txtIdxHgt = p.height, box.txtCemWidth = p.inset, box.optPosition = p.position;
    box.txtIdxBlanks = "0";
    platform::ScriptedPromptsScope said;
    if (p.legendForced) said->ExpectMessage("No room for the 19 line legend.", MsgResult::OK);
    ASSERT_TRUE(printing::PrepareIndexPreview(box, "BIG")) << p.width << " x " << p.height;
    EXPECT_TRUE(said->AllAnswered());
    const auto lines = render::FlowIndexLines(layout, report);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const render::IndexLine& x) { return x.What == render::IndexLine::Kind::Name; }),
              63)
        << p.width << " x " << p.height;
  }
  ASSERT_TRUE(printing::PrepareIndexPreview(controls, "BIG"));

  printing::MapBitmapJob job;
  job.Record = core::StructureModel().IdxRcd;
  job.Request.Level = render::DetailLevel::GraveIds;
  job.Request.MapPreviewActive = true;
  job.PrintWidth = core::MapPreviewRequest().MapPrintWidth;
  prompts->Expect(platform::PromptKind::Folder, "bit map file", root + "/out");
  prompts->ExpectMessage("Width of bit map:  8.25 Inches\rHeight pf bit map: 10. Inches", MsgResult::OK);
  printing::ExportMapBitmap(job);
  EXPECT_TRUE(prompts->AllAnswered());

  const QImage bmp(QString::fromStdString(root + "/out/PLOTWARD.BMP"));
  ASSERT_EQ(bmp.size(), QSize(1650, 2000));
  // The legend's box: its black border, and white inside where no text is.
  const double px = 1650.0 / layout.IdxAreaWidth;
  const double left = layout.IdxLegendCol * layout.IdxColumnWidth, top = layout.IdxLegendLine * layout.IdxLineHeight;
  auto at = [&](double x, double y) { return bmp.pixel(int(std::floor(x * px)), int(std::floor(y * px))) & 0xFFFFFF; };
  EXPECT_EQ(at(left + 0.5, top + 9.5 * layout.IdxLineHeight), 0u);
  EXPECT_EQ(at(left + layout.IdxColumnWidth - 3, top + 12.5 * layout.IdxLineHeight), 0xFFFFFFu);
  EXPECT_EQ(at(left + layout.IdxColumnWidth - 3, top + 0.5 * layout.IdxLineHeight), 0xFFFFFFu);

  core::CloseAllFiles();
  window.reset();
  core::SetWindows(nullptr);
  core::ResetAllState();
}

}  // namespace
