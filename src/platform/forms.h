#pragma once
// Helpers for windows laid out the way their forms were designed: in twips
// (1440 to the inch), colours as 0x00BBGGRR.
#include <QAction>
#include <QDialog>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>
#include <vector>

#include "platform/colors.h"

namespace platform {

int TwipsToPxX(double twips);
int TwipsToPxY(double twips);
double PxToTwipsX(int px);
double PxToTwipsY(int px);
// Places a control by its design position and size in twips.
void PlaceTwips(QWidget* w, double left, double top, double width, double height);
// Sets a widget's background (and keeps it painted).
void SetBackColor(QWidget* w, unsigned bgr);

// Raises the widgets, children of one parent, one after the other, so that
// each ends above the ones before it and above its other siblings. A raise
// repaints the widget even where it changes nothing; when the stacking is
// already what the raises would make, none is made.
void RaiseInTurn(const std::vector<QWidget*>& widgets);

// The program's colour scheme: the form and its frames, labels, option
// buttons and check boxes take the form colour; command buttons the button
// colour; every other control keeps its own.
void ApplyColorScheme(QWidget* form, unsigned formColor, unsigned buttonColor);

// Windows that place themselves keep all of themselves, frame and title
// bar counted, on the work area of their screen (QScreen::availableGeometry).
// The frame is the window's own once it is shown with one; before that the
// last one seen on a shown window (none before the first). When the window
// system adds a different frame after the window is shown, the placement is
// made once more with it.
//
// Centres a window of its present size on the work area, shrunk where it
// does not fit.
void CenterOnWorkArea(QWidget* w);
// Makes the window, frame counted, fill the work area.
void FillWorkArea(QWidget* w);
// Moves (and where it must, shrinks) the window so that it lies on the work
// area, keeping its place and size where they fit.
void KeepOnWorkArea(QWidget* w);
// The inner geometry (inside the frame) a window filling the work area
// gets: the room a window may lay itself out in.
QRect WorkAreaRoom(const QWidget* w);
// The frame around the window as the placements above count it.
QMargins WindowFrame(const QWidget* w);

// The program's own progress boxes (a load's, a sort's, a print run's, a
// build's) carry a mark of their own: they come up by the program's doing,
// not the clerk's, so a window that goes away when the clerk turns to
// another window (the saved notice) stays while one comes and goes.
void MarkAsProgressWindow(QWidget* w);
bool IsProgressWindow(const QWidget* w);

// A menu item named as its form names it, its caption in cp1252, its key.
QAction* AddMenuItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& key = {});
// The same item running one of the window's handlers.
template <class Window>
QAction* AddMenuItem(Window* w, QMenu* menu, const char* name, const char* caption, void (Window::*handler)(),
                     const QKeySequence& key = {}) {
  QAction* a = AddMenuItem(menu, name, caption, key);
  QObject::connect(a, &QAction::triggered, w, [w, handler] { (w->*handler)(); });
  return a;
}

// A dialog whose Form_Unload runs once, whichever way it closes (its
// buttons, Escape, the close box): the help window it opened goes with it.
class UnloadOnceDialog : public QDialog {
 public:
  virtual void Form_Unload() = 0;

 protected:
  using QDialog::QDialog;
  // A dialog kept for its next showing unloads once again.
  void ReloadOnce() { unloaded_ = false; }
  void done(int r) override {
    if (!unloaded_) {
      unloaded_ = true;
      Form_Unload();
    }
    QDialog::done(r);
  }

 private:
  bool unloaded_ = false;
};

}  // namespace platform
