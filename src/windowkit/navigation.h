#pragma once
// The one road from a window of one folder to the main window and, through
// it, to the windows of the other folders. The lot, pan, find, print,
// picture, web, settings and map editor windows use this; only the main
// window (frm1) implements it, so no window below src/mainwindow includes
// a header of the main window's folder and the window folders form no circle.
//
// Without a main window (plain window tests, the gallery) the navigator
// does nothing: no main window to show or hide, nothing saved, no window
// opened, every key "".
#include <string>

class QWidget;

namespace windowkit {

// The windows a window opens in another folder through the main window. A
// window that is not built yet says so when it is asked for.
enum class Destination {
  LotWindow,        // the lot window on the current lot
  PanWindow,        // the pan window, modal; hands a key back
  Markers,          // the marker window, modal; hands a key back
  PictureMover,     // the picture mover, modal; hands a key back
  ReportPrint,      // the select table's print window
  Labels,           // the labels window
  Statistics,       // the statistics
  AdvancedOptions,  // the options, modal
  CemeteryInfo,     // the cemetery information, modal
  WebBuilder,       // publish to web
  Ftp,              // the FTP window, modal
  Backup,           // back up the database, modal
  Restore,          // restore a backup, modal
  UnzipBackup,      // unzip a backup without restoring it, modal
  DeveloperOptions, // the developer tools' colour test form
  About,            // the about window, modal
  SystemInfo,       // the system information window, modal
  Notes,            // the program notes
  Finder,           // the find window, modal; FindResult "Find" or "Cancel"
  NameFind,         // the quick name find, modal; FindResult as the finder's
  CommentSearch,    // the comment search, modal; FindResult as the finder's
  ErrorCheck,       // the error check's choices, modal
  LotPrint,         // "&Print Lot": the lot print options, then the current lot printed
  BlankLotForm,     // "Print &Blank Form...": the blank form's choices, then its copies
  MultipleLotPrint, // "Print &Multiple Lots": the lot choice, the options, then the lots
};

class Navigation {
 public:
  virtual ~Navigation() = default;
  // The main window as the parent of a dialog or the window a preview
  // hides while it is up; nullptr when there is none.
  virtual QWidget* MainWidget() = 0;
  // A window that takes over the screen hides the main window and shows
  // it again when it closes.
  virtual void ShowMain() = 0;
  virtual void HideMain() = 0;
  // Lays the main window out again and redraws it (after a change made
  // elsewhere).
  virtual void RefreshMain() = 0;
  // The explicit save: every changed table written, the file packed, the
  // notice shown.
  virtual void Save() = 0;
  // Opens the window over `parent`, the window that asks (nullptr: over the
  // main window); a modal window that names the window to open next returns
  // its key ("F5", "F6", "F8"), every other one "".
  virtual std::string Open(Destination where, QWidget* parent) = 0;
  std::string Open(Destination where) { return Open(where, nullptr); }
  // The picture peek: a picture file of the picture folder in a small
  // window of `parent`'s at the screen's left edge, open until the caller
  // closes it; nullptr when nothing is shown.
  virtual QWidget* ShowPicturePeek(QWidget* parent, const std::string& file) = 0;
  // Hands a closing window's key to the main window, which opens the window
  // the key names or lays itself out again (windowkit/logic/handback.h).
  virtual void HandBackKey(const std::string& key) = 0;
};

// The installed navigator, or the do-nothing one.
Navigation& Navigator();
// Installs `navigation` (nullptr: the do-nothing one). The main window
// installs itself when it is made and takes itself out when it goes.
void SetNavigator(Navigation* navigation);

}  // namespace windowkit
