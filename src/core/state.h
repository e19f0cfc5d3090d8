#pragma once
// Program-wide state of the database core. One struct, one accessor, and a
// reset() so every test starts from the values the program starts with.
// Members keep the names the rest of the program knows them by.
#include <string>

namespace core {

struct CoreState {
  // --- start-up values -------------------------------------------------
  int BackupNewStyle = -1;
  double EarthCircumference = 24901.0;
  unsigned FormBackColor = 0;    // 0x00BBGGRR
  unsigned ButtonBackColor = 0;
  std::string PlatformName;
  std::string ComputerName;
  std::string CrLf = "\r\n";
  std::string SystemTempDir;     // ends in "/"
  double ScreenDpiX = 96, ScreenDpiY = 96;
  double TwipsPerPoint = 20, TwipsPerInchX = 1440, TwipsPerInchY = 1440;
  int DevMode = 0;
  int AutoSaveLimit = 12;
  std::string DataBasePath;
  std::string ShowSelGraves = "N";
  std::string StartingForm = "P";
  std::string QuickFindStart;
  std::string HelpFile;          // the help folder; topics are pages in it
  std::string ProgramTempDir;
  std::string SampleFile;
  std::string WorkDir;           // no trailing "/"
  std::string PicsRoot;          // user data folder + "/PICS"
  std::string UpdateRoot;        // user data folder + "/UPDATE"
  std::string LabelTemplate;
  int LayoutMargin = 120;
  double LayoutLineWidth = 60;

  // --- file helpers: the last text-file open, for ShowFileError ----------
  std::string FileErrPath;
  std::string FileErrMode;
  int FileErrNumber = 0;
  std::string FileErrText;

  // --- notice windows ----------------------------------------------------
  int ScrollBarWidth = 0, ScrollBarHeight = 0;  // ScrollBarSize, twips

  void reset() { *this = CoreState(); }
};

CoreState& G();

}  // namespace core
