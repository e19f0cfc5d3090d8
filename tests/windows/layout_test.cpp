#include "mainwindow/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "core/options_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "platform/flexgrid.h"
#include "platform/surface.h"
#include "render/drawing_state.h"
#include "support/struc_fixture.h"

namespace {

// The main window's controls the layout places, on a plain form.
struct PaneForm {
  QWidget form;
  mainwindow::MainControls c;
  platform::FlexGrid grid{&form};
  QLabel report{"SELECT TABLE", &form};
  PaneForm() {
    form.resize(1200, 800);
    c.form = &form;
    c.msfReport = &grid;
    c.lblreport = &report;
    for (int i = 0; i < 3; ++i) c.picCmtry[i] = new QLabel(&form);
  }
};

// The controls: one section hides the cemetery pane and its caption, and
// the section caption names the cemetery.
TEST(MainWindowPanesTest, OneSectionHidesTheCemeteryPane) {
  core::ResetAllState();
  struc_test::StrucBuilder s;
  const int32_t cem = s.Add("CEM", "1", s.map, "", 0, 0, 400, 300);
  const int32_t sec = s.Add("SEC", "1", cem, "", 0, 0, 400, 300);
  s.Build();
  auto& options = core::Options();
  auto& model = core::StructureModel();
  options.CemeteryName = "Elm Hill";
  model.SectionCount = 1;
  model.CurSec = sec, model.CurCem = cem;
  model.PaneRcds = {0, sec, cem};

  PaneForm f;
  mainwindow::MainControls& c = f.c;
  mainwindow::CreateLayoutControls(c);
  f.form.show();
  mainwindow::ArrangeMainWindow(c);
  EXPECT_TRUE(c.picCmtry[1]->isVisible());
  EXPECT_FALSE(c.picCmtry[2]->isVisible());
  EXPECT_FALSE(c.lblCemetery->isVisible());
  EXPECT_EQ(c.lblSection->text(), "ELM HILL CEMETERY");
  ASSERT_NE(mainwindow::PaneSurface(1), nullptr);
  EXPECT_EQ(c.picCmtry[1]->width(), mainwindow::PaneSurface(1)->WidthPx());

  model.SectionCount = 2;
  mainwindow::RefreshMainWindow(c);
  EXPECT_TRUE(c.picCmtry[2]->isVisible());
  EXPECT_EQ(c.lblSection->text(), "SECTION 1");
  EXPECT_EQ(c.lblCemetery->text(), "CEMETERY");
  EXPECT_FALSE(c.picCmtry[1]->geometry().intersects(c.picCmtry[2]->geometry()));

  mainwindow::HideMainMaps(c);
  for (QWidget* w : {(QWidget*)c.picCmtry[1], (QWidget*)c.lblSection, (QWidget*)c.cmdViewCycle, c.picHorizSep})
    EXPECT_FALSE(w->isVisible());
  core::ResetAllState();
}

// The layout runs from menu commands and mouse releases: it runs no event
// loop (a timer due before it has not fired when it returns), and a second
// layout raises none of the controls it keeps in front when they are in
// front already (each raise would repaint the control), but puts one back
// that was lowered.
TEST(MainWindowPanesTest, TheLayoutRunsNoEventLoopAndRaisesOnlyWhatIsOutOfPlace) {
  core::ResetAllState();
  struc_test::StrucBuilder s;
  const int32_t cem = s.Add("CEM", "1", s.map, "", 0, 0, 400, 300);
  const int32_t sec = s.Add("SEC", "1", cem, "", 0, 0, 400, 300);
  s.Add("SEC", "2", cem, "", 0, 0, 400, 300);
  s.Build();
  auto& model = core::StructureModel();
  model.SectionCount = 2;
  model.CurSec = sec, model.CurCem = cem;
  model.PaneRcds = {0, sec, cem};

  PaneForm f;
  mainwindow::MainControls& c = f.c;
  QWidget& form = f.form;
  QWidget line(&form);
  c.onTop = {&line};
  mainwindow::CreateLayoutControls(c);
  form.show();
  QApplication::processEvents();

  bool fired = false;
  QTimer::singleShot(0, [&fired] { fired = true; });
  mainwindow::ArrangeMainWindow(c);
  EXPECT_FALSE(fired);
  QApplication::processEvents();
  EXPECT_TRUE(fired);

  const std::vector<QWidget*> front{c.lblSection, c.lblreport, c.cmdViewCycle, c.cmdPlusFont, c.cmdMinusFont,
                                    c.picHorizSep, c.lblCemetery, &line};
  const auto inFront = [&] {
    const QObjectList& children = form.children();
    if (children.size() < qsizetype(front.size())) return false;
    return std::equal(front.begin(), front.end(), children.end() - qsizetype(front.size()));
  };
  EXPECT_TRUE(inFront());
  struct Raises : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      n += e->type() == QEvent::ZOrderChange;
      return false;
    }
  } raises;
  for (QWidget* w : front) w->installEventFilter(&raises);
  mainwindow::ArrangeMainWindow(c);
  EXPECT_EQ(raises.n, 0);
  EXPECT_TRUE(inFront());

  c.lblreport->lower();
  mainwindow::ArrangeMainWindow(c);
  EXPECT_GT(raises.n, 0);
  EXPECT_TRUE(inFront());
  core::ResetAllState();
}

}  // namespace
