#pragma once
// Values the program sets at start-up (StartUp, the screen measures) and the
// folders it works in. Members keep the names the rest of the program knows
// them by; reset() puts back the values the program starts with.
#include <string>

namespace core {

struct StartUpState {
  int BackupNewStyle = -1;
  double EarthCircumference = 24901.0;
  unsigned FormBackColor = 0x00AAF778;    // RGB(120, 247, 170) as 0x00BBGGRR
  unsigned ButtonBackColor = 0x000582AA;  // RGB(170, 130, 5)
  std::string PlatformName;
  std::string ComputerName;
  std::string CrLf = "\r\n";
  std::string SystemTempDir;     // ends in "/"
  double ScreenDpiX = 96, ScreenDpiY = 96;
  double TwipsPerPoint = 20, TwipsPerInchX = 1440, TwipsPerInchY = 1440;
  int ScrollBarWidth = 0, ScrollBarHeight = 0;  // twips, measured by SetScrollBarSize
  int DevMode = 0;  // -1 for the run when the command line asks ("/OPT D"); never stored
  // -1: markers flagged for a new photograph show it (on with DevMode, or
  // from the special menu).
  int PicRetakeLogic = 0;
  int AutoSaveLimit = 12;
  std::string DataBasePath;
  std::string ShowSelGraves = "N";
  // The window to open first; the option StartingForm sets it again at every
  // database load.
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

  void reset() { *this = StartUpState(); }
};

StartUpState& StartUpValues();

}  // namespace core
