/*
 * Carries out the main window's commands on the whole database: a new database copied from the
 * sample file, the grave table saved in name order, and a new background picture. The commands
 * share core state: StartUpValues for the paths, DatabaseFile for the names and save flags, and
 * Options for the picture folder. They reach the window through core::Windows(). NewDatabase gets
 * its path from CheckNewDatabaseName, and both copying commands report a failed copy through
 * ShowCopyError.
 */
#include "mainwindow/logic/dbcommands.h"

#include <QImageReader>
#include <cmath>
#include <optional>

#include "core/colmaps.h"
#include "core/corewindows.h"
#include "core/database.h"
#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/options_state.h"
#include "core/recordtables.h"
#include "core/sortrows.h"
#include "core/startup_state.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace mainwindow {

namespace pf = platform::files;
using platform::MsgBox;

namespace {

// Shows the copy's error number with the platform's text for it and says the command stopped; each
// caller returns false right after.
void ShowCopyError(int error, const std::string& path) {
  MsgBox(platform::CrLines({"      !!! FILE ERROR !!!", "",
                            "File error: " + std::to_string(error) + " - " + pf::ErrorText(error), "File: " + path,
                            "Function aborted."}));
}

}  // namespace

// The path is cleared first, so a name refused in the name checks leaves no path behind. On the
// folder-listing and already-exists refusals, the path still holds the candidate file.
std::string CheckNewDatabaseName(const std::string& typed, std::string& path) {
  const std::string name = platform::Trim(typed);
  path.clear();
  if (name.empty()) return "File name can not be spaces - try again.";
  if (const std::string why = core::DatabaseNameProblem(name, true); !why.empty())
    return "File name " + name + " can not be used: it " + why + " - try again.";
  const std::string folder = pf::ParentDir(core::StartUpValues().DataBasePath);
  path = pf::JoinPath(folder, name + ".cmf");
  // Literally and case-blind: "ABC" beside abc.cmf would share its picture
  // and update folders.
  bool exists = pf::IsFile(path);
  std::vector<std::string> entries;
  // A folder that cannot be listed refuses the name, because a match in another letter case could
  // not be ruled out.
  if (const int err = pf::ListDir(folder, entries, "*", true))
    return "The folder " + folder + " could not be listed: " + pf::ErrorText(err) + " - try again.";
  for (const std::string& entry : entries)
    exists = exists || platform::EqualsNoCase(entry, name + ".cmf");
  if (exists) return "File: " + path + " Already exists - try again.";
  return std::string();
}

void ShowCemeteryForm() { core::Windows().ShowCemeteryInfo(); }

bool NewDatabase(const CemeteryForm& cemeteryForm) {
  // Saves the open database first, so its pending edits are not lost when the new file is loaded.
  core::SaveIfChanged();
  const std::string name = platform::Trim(platform::InputBox("Enter name for new file - 8 digits max"));
  std::string path;
  const std::string refusal = CheckNewDatabaseName(name, path);
  if (!refusal.empty()) {
    MsgBox(refusal);
    return false;
  }
  core::StartUpState& s = core::StartUpValues();
  // A failed copy keeps the open database: loading a missing file would end
  // the program.
  const int copied = pf::CopyFile(s.SampleFile, path);
  if (copied != pf::kOk) {
    ShowCopyError(copied, path);
    // Removes whatever the failed copy may have left at the target path.
    pf::DeleteFile(path);
    return false;
  }
  // The new path becomes the startup path before loading, so later saves and reloads (SaveSorted)
  // go to the new file.
  s.DataBasePath = path;
  core::LoadDataBase(path);
  core::FormInitialize("");
  auto& db = core::DatabaseFile();
  // NewDataBaseName holds the upper-cased name only while the cemetery form runs and again while
  // the emptied tables are saved; it is cleared after each.
  db.NewDataBaseName = platform::UpperCase(name);
  // An empty form is taken as the program's own: "&New" always asks.
  if (cemeteryForm)
    cemeteryForm();
  else
    ShowCemeteryForm();
  db.NewDataBaseName.clear();
  core::FormInitialize("");
  // The sample's records are emptied after the form, so the new database is saved with none of
  // them.
  core::ClearRecordTables();
  db.NewDataBaseName = platform::UpperCase(name);
  core::SaveIfChanged();
  db.NewDataBaseName.clear();
  core::FormInitialize("Initializing.");
  core::Windows().RefreshMainWindow();
  return true;
}

// A key is used only when its column lies past column 1 and inside the grid, so an unset index (0
// or 1) drops that key; with neither key the rows stay as they are.
void SortGraveRows(core::TableGrid& graves) {
  const auto& c = core::Tables().GrvCols;
  std::vector<core::SortLevel> levels;
  for (int32_t col : {c.Last, c.First})
    if (col > 1 && col < graves.Cols()) levels.push_back({col, false});
  if (!levels.empty()) core::SortGridRows(graves, levels);
}

void SaveSorted() {
  core::TableGrid* graves = core::Tables().GrvGrid;
  if (!graves) return;
  auto& db = core::DatabaseFile();
  // Marked changed so that SaveIfChanged writes the table even though no cell was edited;
  // ShowSaveNotice is -1 only for this save.
  core::MarkTableChanged(*graves);
  db.ShowSaveNotice = -1;
  SortGraveRows(*graves);
  graves->Row = graves->Rows() > core::kFirstRecordRow ? core::kFirstRecordRow : 0;
  core::SaveIfChanged();
  db.ShowSaveNotice = 0;
  // Reloads only when the save got through: while the table is still marked changed or a save is
  // pending, a reload would drop the sorted rows.
  if (core::IsTableChanged(*graves) || db.SavePending) return;
  core::LoadDataBase(core::StartUpValues().DataBasePath);
  core::FormInitialize("Initializing.");
}

// Rounds the magnitude to hundredths. 0.666 gives 67 cents and ".67"; 1.5 gives "1.5"; 1.004 gives
// "1.". NaN or infinity gives "0."; a value that rounds to zero drops its sign, so -0.004 gives
// ".".
std::string FormatRatio(double value) {
  if (!std::isfinite(value)) return "0.";
  const long long cents = std::llround(std::fabs(value) * 100);
  const long long whole = cents / 100;
  const long long frac = cents % 100;
  std::string s = value < 0 && cents != 0 ? "-" : "";
  if (whole != 0) s += std::to_string(whole);
  s += ".";
  if (frac != 0) {
    s += static_cast<char>('0' + frac / 10);
    if (frac % 10 != 0) s += static_cast<char>('0' + frac % 10);
  }
  return s;
}

bool ChangeBackgroundPicture(double windowHeight, double windowWidth) {
  core::OptionsState& o = core::Options();
  platform::FileRequest request;
  request.title = "Select new picture file";
  request.filter = "Jpeg files (*.jpg)|*.jpg;*.JPG;*.Jpg;*.jpeg;*.JPEG";
  request.initialDir = o.PicSourceDir;
  const std::optional<std::string> chosen = platform::Prompts().OpenFile(request);
  std::string path = chosen ? pf::AbsolutePath(*chosen) : std::string();
  // The folder is remembered even when the picture then proves unreadable.
  if (!path.empty()) o.PicSourceDir = pf::ParentDir(path);
  QSize size;
  if (!path.empty()) {
    QImageReader reader(pf::QtPath(path));
    // The size comes from the file's header; when that gives none, the image is decoded to get it.
    size = reader.size();
    if (!size.isValid() && reader.canRead()) size = reader.read().size();
  }
  if (path.empty() || !size.isValid() || size.width() <= 0 || size.height() <= 0) {
    MsgBox("Invalid picture selected.");
    return false;
  }
  core::Windows().HideMainMaps();
  core::Windows().ShowBackground(path);
  const std::string pictureRatio = FormatRatio(static_cast<double>(size.height()) / size.width());
  // A zero or negative width gives FormatRatio(0), written ".".
  const std::string windowRatio = FormatRatio(windowWidth > 0 ? windowHeight / windowWidth : 0);
  // Yes writes the new picture over the database's background.
  const platform::MsgResult answer = platform::AskBeforeDestroying(
      platform::CrLines({"       Screen height/width ratio is  " + windowRatio + " to 1",
                         "New picture height/width ratio is  " + pictureRatio + " to 1",
                         "The new picture was stretched/compressed to fit the screen", "",
                         "Do you want to make the change permanent?"}),
      platform::MsgButtons::YesNoHelp, "", 5115);
  const core::StartUpState& s = core::StartUpValues();
  // The database's background is the .jpg named after the database in the work folder. Any answer
  // but Yes, and a failed copy, show it again.
  const std::string current = pf::JoinPath(s.WorkDir, core::DatabaseFile().DataBaseName + ".jpg");
  if (answer != platform::MsgResult::Yes) {
    core::Windows().ShowBackground(current);
    return false;
  }
  const int copied = pf::CopyFile(path, current);
  if (copied != pf::kOk) {
    ShowCopyError(copied, current);
    core::Windows().ShowBackground(current);
    return false;
  }
  core::SaveDataBase(s.DataBasePath);
  return true;
}

}  // namespace mainwindow
