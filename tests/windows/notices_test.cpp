// The small notice windows: the saved notice stays its time while the
// program's own progress boxes come and go (and goes when a window the
// clerk opened comes up), and the notices show their whole text.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "platform/forms.h"
#include "platform/print_progress.h"
#include "platform/text.h"
#include "printing/dlgprintinfo.h"
#include "windowkit/notices.h"
#include "windows/sample_window_fixture.h"

namespace {

// Whether the label shows all of its text: on one line within its width,
// or, wrapped, within its height; and the label lies inside its window.
void ExpectWhole(const QLabel& label) {
  const QString text = label.text();
  const QRect room = label.contentsRect();
  const QFontMetrics m(label.font());
  if (label.wordWrap()) {
    const QRect needs = m.boundingRect(room, Qt::TextWordWrap | int(label.alignment()), text);
    EXPECT_LE(needs.height(), room.height()) << text.toStdString();
    EXPECT_LE(needs.width(), room.width()) << text.toStdString();
  } else {
    EXPECT_LE(m.horizontalAdvance(text), room.width()) << text.toStdString();
  }
  const QWidget* window = label.window();
  EXPECT_TRUE(window->rect().contains(label.geometry())) << text.toStdString();
  // The window's other widgets stand clear of the text.
  for (const QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w != &label) EXPECT_FALSE(w->geometry().intersects(label.geometry())) << w->objectName().toStdString();
}

// A notice shown over the main window: its text whole, and every other
// window (a progress box, the clerk's window) shown after it.
class SavedNotice : public window_test::OpenedSampleTest {
 protected:
  // The notice the main window shows for a save, if one is up.
  frmSavewarn* Notice() const { return window->findChild<frmSavewarn*>(); }
  static bool Alive(const QPointer<frmSavewarn>& n) {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QTimer* t = n ? n->findChild<QTimer*>() : nullptr;
    return n && n->isVisible() && t && t->isActive();
  }
};

// "Save in Sorted order": the reload after the save shows the load's
// progress box; the notice the save showed stays up with its time running.
TEST_F(SavedNotice, StaysThroughTheReloadAfterSaveInSortedOrder) {
  // Counts the load's progress boxes shown while the notice is up, so the
  // road is known to have gone past one.
  struct ShownOver : QObject {
    std::function<bool()> noticeUp;
    int boxes = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && o->objectName() == "dlgIntlzng" && noticeUp()) ++boxes;
      return false;
    }
  } shown;
  QPointer<frmSavewarn> notice;
  shown.noticeUp = [&] {
    if (!notice) notice = Notice();
    return notice && notice->isVisible();
  };
  qApp->installEventFilter(&shown);
  window_test::ExpectFontNotice(prompts);  // the reload opens the database again
  window->findChild<QAction*>("mnuSaveSorted")->trigger();
  qApp->removeEventFilter(&shown);
  EXPECT_TRUE(prompts->AllAnswered());
  ASSERT_FALSE(notice.isNull()) << "the save showed no notice";
  EXPECT_GE(shown.boxes, 1) << "no progress box came up over the notice";
  QCoreApplication::processEvents();
  EXPECT_TRUE(Alive(notice));
  // Its own time, from its showing.
  EXPECT_EQ(notice->findChild<QTimer*>()->interval(), frmSavewarn::kNoticeMs);
}

// Each of the program's progress boxes leaves the notice up; a window of
// the clerk's takes it away.
TEST_F(SavedNotice, ProgressBoxesLeaveItAndTheClerksWindowTakesItAway) {
  struct Box {
    const char* name;
    std::function<void(const std::function<void()>& whileShown)> show;
  } const boxes[] = {
      {"the load's",
       [&](const std::function<void()>& whileShown) {
         dlgIntlzng b(window.get());
         b.lblIntlzng->setText("Initializing.");
         b.show();
         whileShown();
       }},
      {"the map preview's",
       [&](const std::function<void()>& whileShown) {
         dlgPrintInfo b(window.get());
         b.show();
         whileShown();
       }},
      {"a print run's",
       [&](const std::function<void()>& whileShown) {
         platform::PrintProgress p(window.get(), [] { return int64_t(0); });
         p.Page(1, 3);
         ASSERT_NE(p.Box(), nullptr);
         EXPECT_TRUE(p.Box()->isVisible());
         whileShown();
       }},
  };
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.name);
    core::Windows().ShowSavedNotice("Hill", "hill");
    QPointer<frmSavewarn> notice = Notice();
    ASSERT_TRUE(Alive(notice));
    b.show([&] {
      QCoreApplication::processEvents();
      EXPECT_TRUE(Alive(notice)) << "while the box is up";
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(Alive(notice)) << "once the box has gone";
  }
  QPointer<frmSavewarn> notice = Notice();
  ASSERT_TRUE(Alive(notice));
  QDialog clerks(window.get());
  clerks.setObjectName("clerks");
  clerks.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Alive(notice));
}

// The notice for a database whose name is long or not plain ASCII, and the
// load's box with a long step, at the size they are shown.
TEST_F(SavedNotice, NoticesShowTheirWholeText) {
  // Up to a name wider than the screen: with spaces it wraps, without any
  // the text is made smaller.
  std::string spaced;
  for (int k = 0; k < 12; ++k) spaced += "Sample Hill North Extension ";
  const std::string names[] = {"hill", "Cimeti\xC3\xA8re Nord", "Sample Hill North Extension 1998 copy",
                               std::string(60, 'W'), spaced, std::string(180, 'W')};
  for (const std::string& utf8 : names) {
    SCOPED_TRACE(utf8);
    const std::string name = platform::ToCp1252(QString::fromUtf8(utf8.c_str()));
    frmSavewarn n("Sample Hill", name, window.get());
    n.show();
    QCoreApplication::processEvents();
    ExpectWhole(*n.lblSave);
    EXPECT_TRUE(n.lblSave->text().remove(QChar(0x200B)).endsWith(platform::FromCp1252(platform::UpperCase(name) + " HAS BEEN SAVED---")));
    EXPECT_LE(n.width(), platform::WorkAreaRoom(&n).width());
    n.close();
  }
  for (const char* step : {"Initializing.", "Writing the bit map file", "Configuration loaded ------ Doing Owner "}) {
    SCOPED_TRACE(step);
    dlgIntlzng b(window.get());
    b.lblIntlzng->setText(step);
    b.show();
    QCoreApplication::processEvents();
    ExpectWhole(*b.lblIntlzng);
  }
}

}  // namespace
