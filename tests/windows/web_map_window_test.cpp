// The cemetery map page of a build of the sample through the web build
// window, and the gallery picture conversion, reached from the window's File
// menu in developer mode.
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

#include "core/options_state.h"
#include "core/startup_state.h"
#include "platform/pictures.h"
#include "platform/system.h"
#include "sample_window_fixture.h"
#include "web/frmbldcemhtms.h"
#include "web/frmbldjoomlapics.h"
#include "web/logic/cemetery_map.h"
#include "web/logic/site_build.h"
#include "web/web_commands.h"
#include "web_window_fixture.h"

namespace window_test {
namespace {

namespace pf = platform::files;
using platform::MsgResult;
using platform::PromptKind;

class GalleryMenu : public OpenedWebSampleTest {
 protected:
  void TearDown() override {
    // Two tests turn developer mode on, and it lives in the shared start-up values, so it is put
    // back to 0 before the base teardown; otherwise later tests would open the builder with the
    // gallery item shown.
    core::StartUpValues().DevMode = 0;
    OpenedWebSampleTest::TearDown();
  }
  frmBldCemHtMs* OpenBuilder() { return OpenWebBuilder(); }
};

TEST_F(GalleryMenu, TheSampleMapLinksEveryLotWithTurnedLotsAsPolygons) {
  frmBldCemHtMs* w = OpenBuilder();
  ASSERT_NE(w, nullptr);
  // Only the map page writer is installed, so the build stages the map pages and the fixed files
  // but no name or lot pages.
  w->pageWriters = web::PageWriters();
  w->pageWriters.mapPage = web::WriteCemMapPage;
  prompts->ExpectMessage("The build was successful. ", MsgResult::OK);
  w->cmdDoLots->click();
  ASSERT_TRUE(prompts->AllAnswered());
  const std::string site = root + "/site/hill-cem";
  EXPECT_EQ(platform::pictures::ReadPictureSize(site + "/cemmap.jpg").width(), 1152);
  EXPECT_EQ(platform::pictures::ReadPictureSize(site + "/cemmaplot.jpg").width(), 240);
  // The large map shows the lots: far from white all over.
  const QImage map = platform::pictures::ReadPicture(site + "/cemmap.jpg");
  // Every fourth pixel across and down is sampled, about one in sixteen; a 1152-wide map gives 288
  // samples a row, and each with gray below 128 counts as dark.
  int dark = 0;
  for (int y = 0; y < map.height(); y += 4)
    for (int x = 0; x < map.width(); x += 4) dark += qGray(map.pixel(x, y)) < 128;
  EXPECT_GT(dark, 500);

  std::string page;
  ASSERT_EQ(pf::ReadAll(site + "/cemmap.htm", page), 0);
  std::vector<std::string> rects, polys;
  // Each "<area" tag, up to the CRLF ending its line, is one clickable lot on the map.
  for (size_t at = page.find("<area"); at != std::string::npos; at = page.find("<area", at + 1)) {
    const std::string line = page.substr(at, page.find("\r\n", at) - at);
    const size_t href = line.find("href=\"lots/lot-");
    ASSERT_NE(href, std::string::npos) << line;
    // 15 is the length of the text href="lots/lot- so the id is the three digits after it, e.g.
    // "104" from href="lots/lot-104.htm".
    const std::string id = line.substr(href + 15, 3);
    (line.find("shape=\"poly\"") != std::string::npos ? polys : rects).push_back(id);
  }
  // The turned lots 201 to 206 need polygons; the other 16 lots are plain rectangles.
  EXPECT_EQ(polys, (std::vector<std::string>{"201", "202", "203", "204", "205", "206"}));
  EXPECT_EQ(rects.size(), 16u);
  EXPECT_NE(page.find("href=\"lots/lot-104.htm\""), std::string::npos);
}

TEST_F(GalleryMenu, OnlyDeveloperModeOffersIt) {
  frmBldCemHtMs* w = OpenBuilder();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->mnuGalleryConversion->isVisible());
  // The window is closed and its deferred delete flushed so the next open builds a fresh window
  // that reads the new DevMode.
  web::CloseWebBuilder();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  core::StartUpValues().DevMode = 1;
  w = OpenBuilder();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->mnuGalleryConversion->isVisible());
  EXPECT_EQ(w->mnuGalleryConversion->text().toStdString(), "Gallery Picture Conversion");
  EXPECT_TRUE(w->mnuFile->actions().contains(w->mnuGalleryConversion));
}

TEST_F(GalleryMenu, PicksTheFolderThenConvertsOnOK) {
  const std::string base = root + "/gallery";
  ASSERT_EQ(pf::MakeDir(base), 0);
  ASSERT_EQ(pf::MakeDir(base + "/frompics"), 0);
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(QColor(10, 120, 200));
  ASSERT_TRUE(img.save(pf::QtPath(base + "/frompics/Gate.png"), "PNG"));
  core::StartUpValues().DevMode = 1;
  frmBldCemHtMs* w = OpenBuilder();
  ASSERT_NE(w, nullptr);

  // Cancelling the folder opens nothing.
  prompts->Expect(PromptKind::Folder, "Gallery folder", std::nullopt);
  w->mnuGalleryConversion->trigger();
  EXPECT_FALSE(pf::IsDirectory(base + "/topics"));

  prompts->Expect(PromptKind::Folder, "Gallery folder", base);
  prompts->ExpectMessage("Conversion complete", MsgResult::OK);
  std::string shown;
  bool closed = false;
  // The dialog is modal, so trigger() blocks in its event loop; this zero-delay timer fires inside
  // that loop to read and press OK, and closes the dialog itself if OK left it open so trigger()
  // can return.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<frmBldJoomlaPics*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle().toStdString(), "Build Joomla Pics");
    shown = d->lblPrompt->text().toStdString();
    d->CMDok->click();
    closed = !d->isVisible();
    if (d->isVisible()) d->close();
  });
  w->mnuGalleryConversion->trigger();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(closed);
  EXPECT_EQ(shown, "Pictures will be compessed at 30\nPlace pictures into the directory:\n" + base +
                       "/frompics and hit OK");
  EXPECT_TRUE(pf::IsFile(base + "/topics/img0001.jpg"));
  std::vector<std::string> lines;
  ASSERT_EQ(pf::ReadLines(base + "/besps.txt", lines), 0);
  // One line per converted picture: its number from 0, the new file name, and the title taken from
  // the source file's stem.
  EXPECT_EQ(lines, std::vector<std::string>{"{besps_c}0|img0001.jpg|Gate|{/besps_c}"});
}

}  // namespace
}  // namespace window_test
