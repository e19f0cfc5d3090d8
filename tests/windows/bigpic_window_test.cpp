// The big picture window on a copy of the sample: opened from the lot and
// pan windows' items and the record form's "Show Stone", its set labels,
// Compress, and printing one picture or several through the print size
// dialog and the picture selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <functional>
#include <string>

#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/recordedits_state.h"
#include "core/selecttable.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/tablegrid.h"
#include "lots/frmOwner.h"
#include "lots/frmUpdate.h"
#include "panwindow/frmpan.h"
#include "pictures/dlgsetbigprint.h"
#include "pictures/frmbigpic.h"
#include "pictures/frmpicselect.h"
#include "pictures/logic/picprint.h"
#include "platform/files.h"
#include "platform/printjob.h"
#include "platform/text.h"
#include "support/pdf_printer.h"
#include "support/shell_output.h"
#include "sample_window_fixture.h"
#include "support/exif_orientation.h"

namespace {

namespace pf = platform::files;
using platform::MsgResult;
using platform::PromptKind;

class BigPictureOnSample : public window_test::OpenedSampleTest {
 protected:
  void SetUp() override {
    OpenedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    pics = core::Options().PicDir;
    auto printer = std::make_unique<test_support::PdfPrinter>();
    pdfPrinter = printer.get();
    platform::SetPrinterAccess(std::move(printer));
  }
  void TearDown() override {
    pf::ClearFailures();
    platform::SetPrinterAccess(nullptr);
    OpenedSampleTest::TearDown();
  }
  // A picture w x h of PicDir in one colour, saved as JPEG.
  std::string Picture(const std::string& name, int w, int h, QColor colour) const {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    const std::string path = pics + "/" + name;
    EXPECT_TRUE(image.save(pf::QtPath(path), "JPG", 95)) << path;
    return path;
  }
  // Runs steps on the big picture window once it is open (modal), then
  // closes it if the steps left it open; true when it opened.
  static bool WhileOpen(const std::function<void()>& open, const std::function<void(frmBigPic&)>& steps) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
      auto* w = qobject_cast<frmBigPic*>(QApplication::activeModalWidget());
      if (!w) return;
      ran = true;
      QApplication::processEvents();  // what the window does once shown
      steps(*w);
      if (w->isVisible()) w->close();
    });
    open();
    return ran;
  }
  static void Release(QWidget* target) {
    const QPointF at(2, 2);
    QMouseEvent e(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  }
  static bool Red(const QLabel* l) { return l->palette().color(QPalette::Window) == QColor(255, 0, 0); }
  static std::string Bytes(const std::string& path) {
    std::string b;
    EXPECT_EQ(pf::ReadAll(path, b), 0) << path;
    return b;
  }
  // The colour at a place of a PDF page (fractions of its width and height).
  QColor PdfColour(const std::string& pdf, int page, double fx, double fy) const {
    const std::string out = root + "/probe";
    test_support::ShellOutput("pdftoppm -r 30 -png -f " + std::to_string(page) + " -l " + std::to_string(page) +
                              " '" + pdf + "' '" + out + "'");
    // pdftoppm numbers the file by the page, padded to the document's count.
    QImage image;
    const std::string n = std::to_string(page);
    for (const std::string& suffix : {"-" + n + ".png", "-0" + n + ".png", "-00" + n + ".png"}) {
      if (image.isNull()) image.load(QString::fromStdString(out + suffix));
      std::remove((out + suffix).c_str());
    }
    if (image.isNull()) return QColor();
    return image.pixelColor(int(image.width() * fx), int(image.height() * fy));
  }

  std::string pics;
  test_support::PdfPrinter* pdfPrinter = nullptr;
};

// The road of a lot picture: the lot's set as numbered labels, a member
// chosen stays chosen after the print size dialog and an activation, and a
// click on the picture closes the window.
TEST_F(BigPictureOnSample, TheLotPicturesSetStepsByLabelsAndTheChoiceStays) {
  Picture("L102.jpg", 400, 300, Qt::green);
  Picture("L102(1).jpg", 300, 400, Qt::blue);
  Picture("L102(2).jpg", 400, 300, Qt::red);
  const bool opened = WhileOpen([] { core::ShowBigPic("L102.jpg"); }, [&](frmBigPic& w) {
    EXPECT_EQ(w.windowTitle().toStdString(), "FILE: " + pics + "/L102.jpg");
    ASSERT_EQ(w.lblLotPics.size(), 4u);
    EXPECT_TRUE(w.lblLotPics[0]->isHidden());
    for (size_t n = 1; n <= 3; ++n) {
      EXPECT_EQ(w.lblLotPics[n]->text().toStdString(), std::to_string(n));
      EXPECT_EQ(Red(w.lblLotPics[n]), n == 1) << n;
    }
    // Fitted to the work area at the picture's proportions, on the screen.
    const QSize shown = w.imgBig->size();
    EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0 / 3.0, 0.01);
    EXPECT_EQ(w.ShownImage().size(), shown) << "decoded once at the shown size";
    const QRect area = w.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(w.frameGeometry())) << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    EXPECT_GT(shown.height(), area.height() / 2);

    Release(w.lblLotPics[2]);
    EXPECT_EQ(w.ShownPath(), pics + "/L102(1).jpg");
    ASSERT_EQ(w.lblLotPics.size(), 4u);
    EXPECT_TRUE(Red(w.lblLotPics[2]));
    EXPECT_FALSE(Red(w.lblLotPics[1]));
    EXPECT_LT(w.imgBig->width(), w.imgBig->height()) << "the portrait member";
    EXPECT_EQ(w.windowTitle().toStdString(), "FILE: " + pics + "/L102.jpg") << "the caption stays";

    // Print, Cancel: nothing printed; an activation keeps the member.
    QTimer::singleShot(0, [] {
      auto* d = qobject_cast<dlgSetBigPrint*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      d->cmdCancel->click();
    });
    w.mnuPrint->trigger();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activate);
    EXPECT_EQ(w.ShownPath(), pics + "/L102(1).jpg");
    EXPECT_TRUE(Red(w.lblLotPics[2]));

    Release(w.imgBig);
    EXPECT_FALSE(w.isVisible());
  });
  EXPECT_TRUE(opened);
  EXPECT_EQ(core::RecordEdits().LotPicSet.size(), 3u);
  EXPECT_EQ(core::RecordEdits().BigPicFile, pics + "/L102.jpg");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(BigPictureOnSample, OtherPicturesHaveNoLabelsAndLeaveTheBurialSetAlone) {
  Picture("OBT102-4.jpg", 200, 300, Qt::gray);
  Picture("OBT102-4(1).jpg", 200, 300, Qt::gray);
  Picture("MRK101-3-1.jpg", 200, 300, Qt::gray);
  Picture("L12.jpg", 200, 300, Qt::gray);
  Picture("L12(1).jpg", 200, 300, Qt::gray);
  ASSERT_EQ(pf::MakeDir(root + "/source"), 0);
  ASSERT_EQ(pf::CopyFile(pics + "/L12.jpg", root + "/source/L12.jpg"), 0);
  core::RecordEdits().BurialPicSet = {"OBT9.jpg"};
  for (const std::string& path :
       {pics + "/OBT102-4.jpg", pics + "/MRK101-3-1.jpg", root + "/source/L12.jpg"}) {
    core::RecordEdits().BigPicFile = path;
    frmBigPic w;
    ASSERT_TRUE(w.PrepareShowing()) << path;
    EXPECT_EQ(w.lblLotPics.size(), 1u) << path;
    EXPECT_EQ(w.PicSetKind, 0);
  }
  EXPECT_EQ(core::RecordEdits().BurialPicSet, std::vector<std::string>{"OBT9.jpg"});
  EXPECT_TRUE(core::RecordEdits().LotPicSet.empty());
}

TEST_F(BigPictureOnSample, APictureThatCannotBeReadIsNamedAndTheWindowKeepsItsPicture) {
  Picture("L102.jpg", 400, 300, Qt::green);
  ASSERT_EQ(pf::AtomicReplace(pics + "/L102(1).jpg", "not a picture"), 0);
  core::RecordEdits().BigPicFile = pics + "/L102.jpg";
  frmBigPic w;
  ASSERT_TRUE(w.PrepareShowing());
  ASSERT_EQ(w.lblLotPics.size(), 3u);
  prompts->ExpectMessage("      !!! PICTURE FILE ERROR !!!\r\rError: 481 - Invalid picture\rFile: " + pics +
                             "/L102(1).jpg",
                         MsgResult::OK);
  w.lblLotPics_Click(2);
  EXPECT_EQ(w.ShownPath(), pics + "/L102.jpg");
  EXPECT_TRUE(Red(w.lblLotPics[1]));
  EXPECT_FALSE(w.ShownImage().isNull());

  // As the first picture: the message, and the window is not opened.
  core::RecordEdits().BigPicFile = pics + "/L102(1).jpg";
  frmBigPic damaged;
  prompts->ExpectMessage("Error: 481 - Invalid picture", MsgResult::OK);
  EXPECT_FALSE(damaged.PrepareShowing());
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(BigPictureOnSample, CompressAsksAQualityAndReplacesTheFileOnlyOnYes) {
  // A picture with detail, which a low quality makes smaller.
  QImage detail(640, 480, QImage::Format_RGB32);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) detail.setPixel(x, y, qRgb((x * 7) ^ (y * 13), (x * y) & 0xFF, (x + y * 3) & 0xFF));
  const std::string path = pics + "/L102.jpg";
  ASSERT_TRUE(detail.save(pf::QtPath(path), "JPG", 95));
  const std::string original = Bytes(path);
  const std::string temp = core::StartUpValues().WorkDir + "/wiatemp.jpg";
  core::RecordEdits().BigPicFile = path;
  frmBigPic w;
  ASSERT_TRUE(w.PrepareShowing());
  const std::string kb = std::to_string(original.size() / 1000) + " KB";
  struct Case {
    const char* answer;
    const char* message;
  } refused[] = {{"0", "Value less than 1 - try again"},
                 {"-5", "Value less than 1 - try again"},
                 {"abc", "Value less than 1 - try again"},
                 {"101", "Value more than 100 - try again"}};
  for (const Case& c : refused) {
    prompts->ExpectInput("Current picture size is " + kb, std::string(c.answer));
    prompts->ExpectMessage(c.message, MsgResult::OK);
    w.mnuCompress_Click();
  }
  prompts->ExpectInput("PICTURE COMPRESSION VALUE", std::nullopt);  // Cancel: nothing
  w.mnuCompress_Click();
  EXPECT_FALSE(pf::IsFile(temp));
  EXPECT_EQ(Bytes(path), original);

  // 15.5 is quality 16; No keeps the file and leaves the copy.
  prompts->ExpectInput("PICTURE COMPRESSION VALUE", std::string("15.5"));
  prompts->ExpectMessage("Image size     Before: (" + kb + ")    After: (", MsgResult::No);
  w.mnuCompress_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Bytes(path), original);
  ASSERT_TRUE(pf::IsFile(temp));
  const std::string at16 = Bytes(temp);
  EXPECT_LT(at16.size(), original.size());
  prompts->ExpectInput("PICTURE COMPRESSION VALUE", std::string("16"));
  prompts->ExpectMessage("Do you want to make the change permanent?", MsgResult::No, MsgResult::No);
  w.mnuCompress_Click();
  EXPECT_EQ(Bytes(temp), at16) << "15.5 was re-encoded at 16";
  EXPECT_EQ(w.ShownPath(), path);
  EXPECT_TRUE(prompts->AllAnswered());
}

// A camera's photograph in a source folder (the picture mover's "Show Big
// Picture" on a folder of photographs): the question names the file and
// says it will be written over; No keeps it byte for byte. A picture
// of the picture folder is asked about as before.
TEST_F(BigPictureOnSample, CompressNamesAPhotographOutsideThePictureFolder) {
  QImage detail(640, 480, QImage::Format_RGB32);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) detail.setPixel(x, y, qRgb((x * 5) ^ (y * 11), (x * y) & 0xFF, (x + y) & 0xFF));
  const std::string photos = root + "/photos";
  ASSERT_EQ(pf::MakeDir(photos), 0);
  const std::string camera = photos + "/IMG_0001.jpg";
  ASSERT_TRUE(detail.save(pf::QtPath(camera), "JPG", 98));
  const std::string taken = Bytes(camera);
  core::RecordEdits().BigPicFile = camera;
  {
    frmBigPic w;
    ASSERT_TRUE(w.PrepareShowing());
    prompts->ExpectInput("PICTURE COMPRESSION VALUE", std::string("15"));
    // No is the default button: Enter keeps the photograph.
    prompts->ExpectMessage("This picture is not in the picture folder:\r\n" + camera +
                               "\r\nYes writes the compressed copy over this file; its full-size bytes are not kept.",
                           MsgResult::No, MsgResult::No);
    w.mnuCompress_Click();
    EXPECT_TRUE(prompts->AllAnswered());
    EXPECT_EQ(Bytes(camera), taken) << "No keeps the photograph";
    prompts->ExpectInput("PICTURE COMPRESSION VALUE", std::string("15"));
    prompts->ExpectMessage("Do you want to replace this file?", MsgResult::Yes, MsgResult::No);
    w.mnuCompress_Click();
    EXPECT_TRUE(prompts->AllAnswered());
    EXPECT_LT(Bytes(camera).size(), taken.size()) << "Yes replaces it, as the question said";
  }
  // The same picture filed in the picture folder: the question as it was,
  // naming no file.
  const std::string filed = pics + "/L102.jpg";
  ASSERT_TRUE(detail.save(pf::QtPath(filed), "JPG", 98));
  core::RecordEdits().BigPicFile = filed;
  frmBigPic w;
  ASSERT_TRUE(w.PrepareShowing());
  prompts->ExpectInput("PICTURE COMPRESSION VALUE", std::string("15"));
  prompts->ExpectMessage("KB)\r\nDo you want to make the change permanent?", MsgResult::No, MsgResult::No);
  w.mnuCompress_Click();
  EXPECT_TRUE(prompts->AllAnswered());
}

using test_support::WithOrientation;

TEST_F(BigPictureOnSample, CompressKeepsAPhonePortraitUprightAndAFailedReplaceChangesNothing) {
  // Stored 400 x 300 with its top half red, tagged to be turned a quarter
  // clockwise: upright it is a portrait with red on the right.
  QImage stored(400, 300, QImage::Format_RGB32);
  stored.fill(Qt::blue);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 400; ++x) stored.setPixelColor(x, y, Qt::red);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  stored.save(&buffer, "JPG", 95);
  const std::string path = pics + "/L102.jpg";
  ASSERT_EQ(pf::AtomicReplace(path, WithOrientation(jpeg, 6).toStdString()), 0);
  const std::string original = Bytes(path);
  core::RecordEdits().BigPicFile = path;
  frmBigPic w;
  ASSERT_TRUE(w.PrepareShowing());
  EXPECT_LT(w.imgBig->width(), w.imgBig->height());

  // The replace fails: the file stays byte for byte, and the message says why.
  pf::FailStep(pf::FaultStep::Rename, 1, EIO, pf::Resolve(path));
  prompts->ExpectInput("PICTURE COMPRESSION VALUE", std::string("15"));
  prompts->ExpectMessage("Do you want to make the change permanent?", MsgResult::Yes, MsgResult::No);
  prompts->ExpectMessage("!!! PICTURE FILE ERROR !!!", MsgResult::OK);
  w.mnuCompress_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Bytes(path), original);
  pf::ClearFailures();

  prompts->ExpectInput("PICTURE COMPRESSION VALUE", std::string("15"));
  prompts->ExpectMessage("Do you want to make the change permanent?", MsgResult::Yes);
  w.mnuCompress_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_LT(Bytes(path).size(), original.size());
  // The pixels themselves are upright now: read without any turn.
  QImageReader raw(pf::QtPath(path));
  raw.setAutoTransform(false);
  const QImage upright = raw.read();
  ASSERT_EQ(upright.size(), QSize(300, 400));
  const QColor right = upright.pixelColor(225, 200), left = upright.pixelColor(75, 200);
  EXPECT_GT(right.red(), 200);
  EXPECT_LT(right.blue(), 80);
  EXPECT_GT(left.blue(), 200);
  EXPECT_LT(w.imgBig->width(), w.imgBig->height());
}

// The print size dialog on a portrait letter page (8 x 10.5 inches) for a
// picture shown 6000 x 4500 twips.
TEST_F(BigPictureOnSample, ThePrintSizeDialogKeepsProportionsAndThePaper) {
  pictures::PicPrintSize& size = pictures::PrintSize();
  size.PicShownWidth = 6000;
  size.PicShownHeight = 4500;
  size.PicPrintWidth = 99;
  dlgSetBigPrint d;
  d.show();
  EXPECT_EQ(d.windowTitle(), "Print Options");
  EXPECT_EQ(size.PicPrintWidth, 0);
  EXPECT_TRUE(d.optOrient[1]->isChecked());
  EXPECT_EQ(d.txtWidth->text(), "7.60");
  EXPECT_EQ(d.txtHeight->text(), "5.70");
  EXPECT_EQ(pdfPrinter->orientation, 1);

  // Typing: the other box follows; the box typed in keeps its text.
  d.txtWidth->selectAll();
  QTest::keyClicks(d.txtWidth, "5");
  EXPECT_EQ(d.txtHeight->text(), "3.75");
  QTest::keyClicks(d.txtWidth, ".");
  EXPECT_EQ(d.txtWidth->text(), "5.");
  EXPECT_EQ(d.txtHeight->text(), "3.75");
  d.txtHeight->selectAll();
  QTest::keyClicks(d.txtHeight, "6");
  EXPECT_EQ(d.txtWidth->text(), "8.00");
  EXPECT_EQ(d.txtHeight->text(), "6");

  // Wider than the paper: the message, the best fit again, still open.
  d.txtWidth->setText("9");
  prompts->ExpectMessage("You selected a width greater than the printer paper width\r\nTry again.", MsgResult::OK);
  d.OKButton->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.txtWidth->text(), "7.60");
  EXPECT_EQ(d.txtHeight->text(), "5.70");
  EXPECT_EQ(size.PicPrintWidth, 0);

  // LandScape on the portrait printer: orientation 2, fitted anew.
  d.optOrient[0]->click();
  EXPECT_EQ(pdfPrinter->orientation, 2);
  EXPECT_EQ(d.txtWidth->text(), "9.97");
  EXPECT_EQ(d.txtHeight->text(), "7.48");
  d.OKButton->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(size.PicPrintWidth, 14357);
  EXPECT_EQ(size.PicPrintHeight, 10771);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(BigPictureOnSample, NoSizeAboveZeroPrintsNothing) {
  pictures::PicPrintSize& size = pictures::PrintSize();
  for (const char* width : {"0", "", "-3"}) {
    size.PicShownWidth = 6000;
    size.PicShownHeight = 4500;
    dlgSetBigPrint d;
    d.show();
    d.txtWidth->selectAll();
    QTest::keyClick(d.txtWidth, Qt::Key_Backspace);
    QTest::keyClicks(d.txtWidth, width);
    d.OKButton->click();
    EXPECT_FALSE(d.isVisible()) << width;
    EXPECT_EQ(size.PicPrintWidth, 0) << width;
  }
  // A picture shown without a height: Best Fit gives 0, nothing printed.
  size.PicShownHeight = 0;
  dlgSetBigPrint d;
  d.show();
  EXPECT_EQ(d.txtWidth->text(), "0.00");
  EXPECT_EQ(d.txtHeight->text(), "0.00");
  d.OKButton->click();
  EXPECT_EQ(size.PicPrintWidth, 0);
  // Escape is Cancel.
  size.PicShownHeight = 4500;
  dlgSetBigPrint esc;
  esc.show();
  QTest::keyClick(&esc, Qt::Key_Escape);
  EXPECT_FALSE(esc.isVisible());
  EXPECT_EQ(size.PicPrintWidth, 0);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(BigPictureOnSample, TheSelectionListsTheFolderAndAsksOnceForWhatIsLeftSelected) {
  for (const char* name : {"b.jpg", "A.jpg", "c.jpg", "d.jpg", "E.jpg"})
    ASSERT_EQ(pf::AtomicReplace(pics + "/" + name, "x"), 0);
  ASSERT_EQ(pf::AtomicReplace(pics + "/bad\nname.jpg", "x"), 0);
  core::Options().CemeteryName = "Sample Hill";
  const std::string list = core::StartUpValues().WorkDir + "/MultPicPrint.txt";

  frmPicSelect s;
  s.PrepareShowing();
  s.show();
  EXPECT_EQ(s.windowTitle().toStdString(), "Sample HillMultiple Picture Print Selection");
  EXPECT_EQ(s.LeftNames(), (std::vector<std::string>{"A.jpg", "b.jpg", "c.jpg", "d.jpg", "E.jpg"}));
  EXPECT_EQ(s.lstPics->count(), 5);
  EXPECT_EQ(s.lstPics->item(4)->text(), "E.jpg");
  EXPECT_TRUE(s.RightNames().empty());

  // Two selected on the left, OK, Yes: moved, the window stays; an
  // activation keeps both lists.
  s.lstPics->item(1)->setSelected(true);
  s.lstPics->item(3)->setSelected(true);
  prompts->ExpectMessage("You still have some selected items in the\rPictures not selected list.", MsgResult::Yes);
  s.cmdOK->click();
  EXPECT_TRUE(s.isVisible());
  EXPECT_EQ(s.RightNames(), (std::vector<std::string>{"b.jpg", "d.jpg"}));
  EXPECT_EQ(s.lstSelPics->count(), 2);
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&s, &activate);
  EXPECT_EQ(s.RightNames(), (std::vector<std::string>{"b.jpg", "d.jpg"}));
  EXPECT_EQ(s.LeftNames(), (std::vector<std::string>{"A.jpg", "c.jpg", "E.jpg"}));

  // "<" moves back, ">" again: the right list stays in order.
  s.lstSelPics->item(0)->setSelected(true);
  s.cmdDelPics->click();
  EXPECT_EQ(s.LeftNames(), (std::vector<std::string>{"A.jpg", "b.jpg", "c.jpg", "E.jpg"}));
  s.lstPics->clearSelection();
  s.lstPics->item(0)->setSelected(true);
  s.lstPics->item(3)->setSelected(true);
  s.cmdAddPics->click();
  EXPECT_EQ(s.RightNames(), (std::vector<std::string>{"A.jpg", "d.jpg", "E.jpg"}));

  // Two left selected, OK, No: one question; then the count and three names.
  s.lstPics->item(0)->setSelected(true);
  s.lstPics->item(1)->setSelected(true);
  prompts->ExpectMessage("You still have some selected items in the", MsgResult::No);
  prompts->ExpectMessage("3 Pictures were selected\r\rThis function will create a print file", MsgResult::OK);
  s.cmdOK->click();
  EXPECT_FALSE(s.isVisible());
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Bytes(list), "3\r\nA.jpg\r\nd.jpg\r\nE.jpg\r\n");

  // Cancel (or any other way out but OK) writes "Empty".
  frmPicSelect again;
  again.PrepareShowing();
  again.show();
  EXPECT_TRUE(again.RightNames().empty()) << "an earlier choice is not offered again";
  QTest::keyClick(&again, Qt::Key_Escape);
  EXPECT_EQ(Bytes(list), "Empty\r\n");
}

// Print Multiples: each picture on a landscape page of its own, a missing
// file passed over, no blank page at the end, the printer portrait after.
TEST_F(BigPictureOnSample, PrintMultiplesPrintsEachPictureOnALandscapePage) {
  auto printer = std::make_unique<platform::RecordingPrinter>(platform::PrinterPage{11520, 15120, 1});
  auto log = printer->Log();
  platform::RecordingPrinter* recording = printer.get();
  platform::SetPrinterAccess(std::move(printer));
  Picture("L101.jpg", 400, 300, Qt::green);
  Picture("L102.jpg", 400, 300, Qt::blue);
  pictures::PrintPictureList({"L101.jpg", "gone.jpg", "L102.jpg"}, window.get());
  ASSERT_EQ(log->pages.size(), 2u);
  for (const auto& page : log->pages) {
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].op, "PaintPicture");
    EXPECT_EQ(page[0].args, (std::vector<double>{0, 0, 9 * 1440, 7 * 1440}));
    EXPECT_EQ(page[0].picture.size(), QSize(400, 300)) << "at most its own size";
  }
  EXPECT_GT(log->pages[1][0].picture.pixelColor(10, 10).blue(), 200);
  EXPECT_EQ(recording->Page()->orientation, 1);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(BigPictureOnSample, PrintMultiplesStopsForNoChoiceAndNoPrinter) {
  Picture("L102.jpg", 400, 300, Qt::green);
  core::RecordEdits().BigPicFile = pics + "/L102.jpg";
  frmBigPic w;
  ASSERT_TRUE(w.PrepareShowing());
  w.show();
  // Nothing selected: the message; the orientation is not touched.
  QTimer::singleShot(0, [] {
    auto* s = qobject_cast<frmPicSelect*>(QApplication::activeModalWidget());
    ASSERT_NE(s, nullptr);
    s->cmdOK->click();
  });
  prompts->ExpectMessage("No pictures were selected. - try again", MsgResult::OK);
  w.mnuPrintMult->trigger();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(pdfPrinter->orientation, 1);
  // The printer gone: its message, nothing opened or sent.
  pdfPrinter->gone = true;
  prompts->ExpectMessage("!!! NO PRINTER ACCESSIBLE !!!", MsgResult::OK);
  w.mnuPrintMult->trigger();
  prompts->ExpectMessage("!!! NO PRINTER ACCESSIBLE !!!", MsgResult::OK);
  w.mnuPrint->trigger();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(pdfPrinter->orientation, 1);
}

// The whole road to paper: Print Multiples of a panorama and a picture
// through the selection window, into one PDF; then Print of one picture at
// its best fit.
TEST_F(BigPictureOnSample, PicturesPrintToPdfPages) {
  Picture("L101.jpg", 2000, 100, Qt::blue);  // a 20:1 panorama
  Picture("L102.jpg", 400, 300, Qt::green);
  const std::string pdf = root + "/pictures.pdf";
  const bool opened = WhileOpen([] { core::ShowBigPic("L102.jpg"); }, [&](frmBigPic& w) {
    QTimer::singleShot(0, [] {
      auto* s = qobject_cast<frmPicSelect*>(QApplication::activeModalWidget());
      ASSERT_NE(s, nullptr);
      s->lstPics->selectAll();
      s->cmdAddPics->click();
      s->cmdOK->click();
    });
    prompts->ExpectMessage("2 Pictures were selected", MsgResult::OK);
    prompts->Expect(PromptKind::SaveFile, "Save print as PDF", pdf);
    prompts->ExpectMessage("Printed to " + pdf, MsgResult::OK);
    w.mnuPrintMult->trigger();
    EXPECT_FALSE(w.isVisible()) << "the window closes after printing";
  });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(pdfPrinter->orientation, 1);
  ASSERT_TRUE(pf::IsFile(pdf));

  const std::string one = root + "/one.pdf";
  prompts->Expect(PromptKind::SaveFile, "Save print as PDF", one);
  prompts->ExpectMessage("Printed to " + one, MsgResult::OK);
  EXPECT_TRUE(WhileOpen([] { core::ShowBigPic("L102.jpg"); }, [&](frmBigPic& w) {
    QTimer::singleShot(0, [] {
      auto* d = qobject_cast<dlgSetBigPrint*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      d->cmdBestFit->click();
      d->OKButton->click();
    });
    w.mnuPrint->trigger();
  }));
  EXPECT_TRUE(prompts->AllAnswered());
  ASSERT_TRUE(pf::IsFile(one));

  if (!test_support::HaveTool("pdfinfo") || !test_support::HaveTool("pdftoppm"))
    GTEST_SKIP() << "poppler-utils not installed";
  EXPECT_EQ(test_support::PdfPages(pdf), 2);
  EXPECT_NE(test_support::ShellOutput("pdfinfo '" + pdf + "'").find("792 x 612 pts"), std::string::npos);
  // The panorama: ink across the top of the page, a strip of blue.
  const QColor strip = PdfColour(pdf, 1, 0.5, 0.05);
  EXPECT_GT(strip.blue(), 150);
  EXPECT_LT(strip.red(), 100);
  EXPECT_GT(PdfColour(pdf, 2, 0.5, 0.5).green(), 150);
  EXPECT_EQ(test_support::PdfPages(one), 1);
  const QColor centre = PdfColour(one, 1, 0.5, 0.5);
  EXPECT_GT(centre.green(), 150);
  EXPECT_LT(centre.red(), 100);
  EXPECT_LT(centre.blue(), 100);
}

TEST_F(BigPictureOnSample, ThePanWindowsPictureItemOpensTheWindowOnItsFile) {
  Picture("L102.jpg", 400, 300, Qt::green);
  Picture("OBT102-4.jpg", 300, 400, Qt::gray);
  core::SetCurrentRcd(Lot("102"));
  for (const char* file : {"L102.jpg", "OBT102-4.jpg"}) {
    std::string shown;
    // The pan window draws as it first shows: its steps wait for that.
    std::function<void()> whenOpen = [&] {
      auto* pan = qobject_cast<frmPan*>(QApplication::activeModalWidget());
      if (!pan || !pan->isEnabled()) {
        QTimer::singleShot(0, whenOpen);
        return;
      }
      EXPECT_TRUE(WhileOpen([&] { pan->mnuShowPic_Click("Show Lot Picture(s)", file); },
                            [&](frmBigPic& w) { shown = w.ShownPath(); }));
      pan->close();
    };
    QTimer::singleShot(0, whenOpen);
    panwindow::ShowPanWindow(window.get());
    EXPECT_EQ(shown, pics + "/" + file);
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(BigPictureOnSample, TheLotMapsPopUpItemOpensTheWindowOnTheLotPicture) {
  Picture("L102.jpg", 400, 300, Qt::green);
  frmOwner* w = lots::OpenLotWindow(Lot("102"));
  ASSERT_NE(w, nullptr);
  std::string shown;
  bool chosen = false;
  QTimer::singleShot(0, [&] {
    QMenu* menu = w->mnuLotPopUp;
    if (!menu->isVisible() || !w->mnuShowLotPic->isVisible()) return;
    chosen = true;
    // The window opens once the menu has closed on the item.
    QTimer::singleShot(0, [&] {
      if (auto* big = qobject_cast<frmBigPic*>(QApplication::activeModalWidget())) {
        shown = big->ShownPath();
        big->close();
      }
    });
    menu->setActiveAction(w->mnuShowLotPic);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  const QPointF at(w->picLot->width() / 2.0, w->picLot->height() / 2.0);
  QMouseEvent e(QEvent::MouseButtonRelease, at, w->picLot->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                Qt::NoModifier);
  QApplication::sendEvent(w->picLot, &e);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(shown, pics + "/L102.jpg");
  EXPECT_TRUE(prompts->AllAnswered());
}

// "Show Stone" of the record form: in developer mode only, the picture of
// the marker selected last, refused for a name that is no file of the folder.
TEST_F(BigPictureOnSample, ShowStoneShowsTheSelectedMarkersPictureInDeveloperMode) {
  Picture("MRK101-3-1.jpg", 300, 400, Qt::gray);
  frmOwner* lotWindow = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(lotWindow, nullptr);
  auto edit = [&](const std::function<void(frmUpdate&)>& steps) {
    core::TableGrid& g = lotWindow->GridOf(lots::LotGrid::Burial);
    g.Row = core::kFirstRecordRow;
    g.Col = 2;
    core::ShowGridChanges(g);
    bool ran = false;
    QTimer::singleShot(0, [&] {
      auto* f = qobject_cast<frmUpdate*>(QApplication::activeModalWidget());
      ASSERT_NE(f, nullptr);
      ran = true;
      steps(*f);
      if (f->isVisible()) f->cmdCancel_Click();
    });
    lotWindow->EditLotRow(lots::LotGrid::Burial, "");
    EXPECT_TRUE(ran);
  };
  core::StartUpValues().DevMode = 0;
  edit([](frmUpdate& f) { EXPECT_FALSE(f.mnuShowStone->isVisible()); });
  core::StartUpValues().DevMode = -1;
  core::RecordEdits().SelMrk.SelMrkPicname = "MRK101-3-1.jpg";
  edit([&](frmUpdate& f) {
    EXPECT_TRUE(f.mnuShowStone->isVisible());
    std::string shown;
    EXPECT_TRUE(WhileOpen([&] { f.mnuShowStone->trigger(); }, [&](frmBigPic& w) { shown = w.ShownPath(); }));
    EXPECT_EQ(shown, pics + "/MRK101-3-1.jpg");
    for (const char* bad : {"../x.jpg", "", "MRK9-9-9.jpg"}) {
      core::RecordEdits().SelMrk.SelMrkPicname = bad;
      prompts->ExpectMessage("     !!! FILE IS NOT IN THE PICTURE  DIRECTORY !!!", MsgResult::OK);
      f.mnuShowStone_Click();
    }
  });
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
