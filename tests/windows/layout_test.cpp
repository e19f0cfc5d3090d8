#include "mainwindow/layout.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "core/options_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "platform/flexgrid.h"
#include "platform/surface.h"
#include "render/drawing_state.h"
#include "support/struc_fixture.h"

namespace {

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

  QWidget form;
  form.resize(1200, 800);
  mainwindow::MainControls c;
  c.form = &form;
  platform::FlexGrid grid(&form);
  c.msfReport = &grid;
  QLabel report("SELECT TABLE", &form);
  c.lblreport = &report;
  for (int i = 0; i < 3; ++i) c.picCmtry[i] = new QLabel(&form);
  mainwindow::CreateLayoutControls(c);
  form.show();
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

}  // namespace
