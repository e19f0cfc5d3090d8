#include "mainwindow/layout.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/options_state.h"
#include "core/recordedits.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel_state.h"
#include "platform/flexgrid.h"
#include "platform/forms.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/text.h"
#include "render/drawmap.h"

namespace mainwindow {
namespace {


std::array<std::unique_ptr<platform::ImageSurface>, 3>& Surfaces() {
  static std::array<std::unique_ptr<platform::ImageSurface>, 3> s;
  return s;
}

void Place(QWidget* w, const TwipRect& r) {
  if (!w) return;
  w->setGeometry(platform::TwipsToPxX(r.left), platform::TwipsToPxY(r.top), platform::TwipsToPxX(r.width),
                 platform::TwipsToPxY(r.height));
}

// The text width, in twips, of a caption in the main window's font at 12 points.
double CaptionWidth(const QWidget* form, const std::string& text) {
  QFont f = form ? form->font() : QFont();
  f.setPointSize(12);
  f.setBold(true);
  const QFontMetricsF m(f);
  return platform::PxToTwipsX(int(std::ceil(m.horizontalAdvance(platform::FromCp1252(text)))));
}

QLabel* Caption(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setAlignment(Qt::AlignCenter);
  l->setTextFormat(Qt::PlainText);  // the section caption comes from the data
  QFont f = l->font();
  f.setPointSize(12);
  f.setBold(true);
  l->setFont(f);
  l->hide();
  return l;
}

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setFocusPolicy(Qt::NoFocus);
  b->hide();
  return b;
}

}  // namespace


std::string SectionCaption(bool paneAlone) {
  const core::OptionsState& options = core::Options();
  const core::StructureModelState& model = core::StructureModel();
  if (paneAlone) return platform::UpperCase(options.CemeteryName) + " " + options.SiteKind;
  const std::string id = model.CurSec > 0 && size_t(model.CurSec) < model.StrucIds.size() ? model.StrucIds[model.CurSec] : "";
  return "SECTION " + id;
}

void CreateLayoutControls(MainControls& c) {
  QWidget* form = c.form;
  if (!c.lblSection) c.lblSection = Caption(form, "lblSection", "");
  if (!c.lblCemetery) c.lblCemetery = Caption(form, "lblCemetery", "CEMETERY");
  if (!c.cmdViewCycle) c.cmdViewCycle = Button(form, "cmdViewCycle", "V");
  if (!c.cmdPlusFont) c.cmdPlusFont = Button(form, "cmdPlusFont", "+");
  if (!c.cmdMinusFont) c.cmdMinusFont = Button(form, "cmdMinusFont", "-");
  if (!c.picHorizSep) {
    c.picHorizSep = new QWidget(form);
    c.picHorizSep->setObjectName("picHorizSep");
    c.picHorizSep->setCursor(Qt::SizeVerCursor);
    platform::SetBackColor(c.picHorizSep, 0x000000);
    c.picHorizSep->hide();
  }
}

void HideMainMaps(const MainControls& c) {
  for (QWidget* w : std::initializer_list<QWidget*>{c.msfReport, c.picCmtry[1], c.picCmtry[2], c.lblSection,
                                                    c.lblreport, c.lblCemetery, c.cmdViewCycle, c.cmdPlusFont,
                                                    c.cmdMinusFont, c.picHorizSep})
    if (w) w->hide();
}

void RefreshMainWindow(const MainControls& c) { ArrangeMainWindow(c); }

void ArrangeMainWindow(const MainControls& c) {
  // The layout runs from menu commands, mouse releases and resizes, so it
  // runs no event loop: nothing can reach the window before it has ended,
  // and the window is painted once, after it, where it changed. It neither
  // hides the controls nor disables the window meanwhile (both would only
  // show between turns of an event loop, and would repaint the whole window
  // after it). A resize delivered by the layout's own placing must not start
  // a second layout inside this one.
  static bool busy = false;
  if (!c.form || busy) return;
  busy = true;
  struct Done {
    ~Done() { busy = false; }
  } done;
  core::OptionsState& options = core::Options();
  core::StartUpState& startUp = core::StartUpValues();
  core::StructureModelState& model = core::StructureModel();
  core::SelectTableState& selectTable = core::SelectTable();

  // The line count says what the select table shows now, whatever table
  // it shows and whatever changed its rows since the last count (a delete,
  // an undo, a file opened into it). Until the first count it reads
  // "SELECT TABLE".
  if (!model.ReportLinesCaption.empty() && selectTable.ReportGrid.Rows() > 0) {
    model.ReportLinesCaption = "SELECT REPORT       LINES= " + std::to_string(core::CountShownRows(selectTable.ReportGrid));
    if (c.lblreport) c.lblreport->setText(platform::FromCp1252(model.ReportLinesCaption));
  }

  LayoutInput in;
  in.scaleWidth = platform::PxToTwipsX(c.form->width());
  in.scaleHeight = platform::PxToTwipsY(c.form->height());
  in.margin = startUp.LayoutMargin;
  in.lineWidth = startUp.LayoutLineWidth;
  in.captionHeight = c.lblreport ? platform::PxToTwipsY(c.lblreport->sizeHint().height() + 4) : 0;
  in.reportCaptionWidth = c.lblreport ? platform::PxToTwipsX(c.lblreport->sizeHint().width()) : 0;
  if (c.msfReport)
    for (int32_t col = 0; col < c.msfReport->Cols(); ++col) in.columnsRight += c.msfReport->ColWidth(col);
  in.scrollBarWidth = startUp.ScrollBarWidth > 0 ? startUp.ScrollBarWidth : platform::PxToTwipsX(17);
  in.splitRatio = options.SplitRatio;
  in.paneAlone = model.SectionCount < 2 || model.WholeCemeteryView != 0;
  const auto size = [&](int32_t row, double& xs, double& ys) {
    if (row > 0 && size_t(row) < model.StrucRcds.size()) xs = model.StrucRcds[row].XSize, ys = model.StrucRcds[row].YSize;
  };
  size(in.paneAlone && model.WholeCemeteryView ? model.PaneRcds[2] : model.PaneRcds[1], in.paneXSize, in.paneYSize);
  size(model.CurCem, in.cemXSize, in.cemYSize);
  const std::string caption = SectionCaption(in.paneAlone);
  in.sectionCaptionWidth = CaptionWidth(c.form, caption + "W");
  in.cemeteryCaptionWidth = CaptionWidth(c.form, "CEMETERYW");
  const MainLayout L = ComputeMainLayout(in);

  Place(c.lblreport, L.lblreport);
  Place(c.msfReport, L.msfReport);
  Place(c.cmdViewCycle, L.cmdViewCycle);
  Place(c.cmdPlusFont, L.cmdPlusFont);
  Place(c.cmdMinusFont, L.cmdMinusFont);
  Place(c.lblSection, L.lblSection);
  Place(c.picHorizSep, L.picHorizSep);
  // An empty select table (no database open yet) has no table to edit.
  if (selectTable.ReportGrid.Rows() > 0) core::SetEditTable(selectTable.ReportGrid);

  DrawMainMap(c, L, 1);
  DrawMainMap(c, L, 2);

  if (c.picCmtry[1]) c.picCmtry[1]->show();
  if (c.lblSection) {
    c.lblSection->setText(platform::FromCp1252(caption));
    c.lblSection->show();
  }
  for (QWidget* w : std::initializer_list<QWidget*>{c.lblreport, c.cmdViewCycle, c.cmdPlusFont, c.cmdMinusFont,
                                                    c.picHorizSep})
    if (w) w->show();
  if (c.picCmtry[2]) c.picCmtry[2]->setVisible(L.cemeteryShown);
  if (c.lblCemetery) c.lblCemetery->setVisible(L.cemeteryShown);
  // The section caption in front of its pane, the table's caption, buttons
  // and splitter in front of the background, the cemetery caption in front
  // of its pane, and the border lines above all.
  std::vector<QWidget*> front{c.lblSection, c.lblreport, c.cmdViewCycle, c.cmdPlusFont, c.cmdMinusFont,
                              c.picHorizSep};
  if (L.cemeteryShown) front.push_back(c.lblCemetery);
  front.insert(front.end(), c.onTop.begin(), c.onTop.end());
  platform::RaiseInTurn(front);
  if (c.msfReport) c.msfReport->show();
}

void DrawMainMap(const MainControls& c, const MainLayout& layout, int pane) {
  if (pane != 1 && pane != 2) return;
  const core::StructureModelState& g = core::StructureModel();
  QLabel* label = c.picCmtry[pane];
  const TwipRect& r = layout.picCmtry[pane];
  if (pane == 2 && c.lblCemetery) {
    Place(c.lblCemetery, layout.lblCemetery);
    c.lblCemetery->setText("CEMETERY");
  }
  if (pane == 2 && !layout.cemeteryShown) return;
  const int32_t record = pane == 1 ? (g.WholeCemeteryView ? g.PaneRcds[2] : g.PaneRcds[1]) : g.PaneRcds[2];
  Place(label, r);
  const int w = platform::TwipsToPxX(r.width), h = platform::TwipsToPxY(r.height);
  auto& surface = Surfaces()[pane];
  const int pw = std::max(1, w), ph = std::max(1, h);
  if (!surface)
    surface = std::make_unique<platform::ImageSurface>(pw, ph, platform::TwipsPerPixelX(), platform::TwipsPerPixelY());
  else if (surface->WidthPx() != pw || surface->HeightPx() != ph)
    surface->Resize(pw, ph);  // the same size would only copy pixels Cls clears
  surface->Cls();
  if (record > 0 && size_t(record) < g.StrucRcds.size() && w > 0 && h > 0) {
    const core::StrucRcd& rc = g.StrucRcds[record];
    render::DrawRequest request(*surface, pane == 1 ? "grv" : "sec", "cur,sel");
    request.PicRetakeLogic = core::StartUpValues().PicRetakeLogic != 0;
    render::DrawMap(request, 0, 0, rc.XSize, rc.YSize, record);
  }
  if (label) label->setPixmap(QPixmap::fromImage(surface->Image()));
}

platform::ImageSurface* PaneSurface(int pane) {
  return pane == 1 || pane == 2 ? Surfaces()[pane].get() : nullptr;
}

}  // namespace mainwindow
