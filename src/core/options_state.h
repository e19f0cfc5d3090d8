#pragma once
// The options of the open database (table config) and the settings that go
// with them (core/options).
#include <string>
#include <vector>

namespace core {

struct OptionsState {
  // Options, named after their keys in table config. CemeteryName,
  // IdxExtraLines, IdxCemWidth, IdxMapWidth, IdxMapHeight and NameIndexFormat
  // are not reset by a load: they keep the previous database's values when
  // the new one has no row. The option StartingForm is kept with the
  // start-up values (StartUpValues()).
  std::string CemeteryName;
  float MaxSecIdHeight = 960, MaxBlkIdHeight = 480, MaxLotIdHeight = 96, MaxNameHeight = 12;
  int IdxExtraLines = 0, IdxCemPos = 0;
  float IdxCemWidth = 0, IdxMapWidth = 0, IdxMapHeight = 0;
  int NameIndexFormat = 0;
  std::string NameIndexOpts = "BORC";
  std::string LabelOpts;
  int DimensionFormat = 1;
  std::string FirstUpdatePicType = "Lot";
  std::string IncludeYearInLot = "YES";
  std::string GraveNameBold = "YES";
  std::string WebPubDir, WebUserId, WebLastUpdate, WebHome;
  int WebCompression = 0;
  bool ShowMemoCol = false, ShowAgeCol = true, ShowFunDirCol = true, ShowBurialDateCol = true,
       ShowBurialIdCol = true, ShowPurchDateCol = true, ShowPurchPriceCol = true;
  std::string MapFont = "Arial";
  // Settings set with the options at every load but not stored in config.
  std::string PicDir, PicSourceDir, UpdateDir;
  double ReportFontSize = 9, LotFontSize = 9, SplitRatio = 0.45;
  unsigned CurLotColor = 0x0000FF, CurLotPrintColor = 0x808080, SelectColor = 0xFAB43C,
           SelectPrintColor = 0xC0C0C0, RowHiliteBackColor = 0xC0C0C0, RowHiliteForeColor = 0,
           CellHiliteBackColor = 0xA096FA, CellHiliteForeColor = 0, ErrorRowColor = 0xA064FA;
  int LotSplitPercents[3] = {20, 60, 0};
  std::string MapNameTypes = "BORC";    // the print preview changes it around a name index
  // "CEMETERY" or "CAMPGROUND": the word shown in captions; a campground is
  // drawn, indexed, printed and published in its own way. A database is a
  // campground when its CemeteryName is one of CampgroundNames (exactly).
  std::string SiteKind = "CEMETERY";
  std::vector<std::string> CampgroundNames = {"Pine Hollow Campground", "Lakeside RV Park"};
  // The one cemetery that keeps a deed value ("V-Deed") in place of the
  // purchase price; empty: none does.
  std::string DeedValueCemetery = "Old Stone Church Cemetery";
  // The column move mask the CSV import offers, and whether it asks for
  // one at all: the entry whose cemetery is CemeteryName exactly (an entry
  // with anyCase also matches the name in other letter case), else
  // DefaultImportMask, asked.
  struct ImportMaskSetting {
    std::string cemetery;
    bool anyCase = false;
    std::string mask;
    bool ask = true;
  };
  std::string DefaultImportMask = "grv-2-3-7-8-11-4-5-13-16-12";
  std::vector<ImportMaskSetting> ImportMaskSettings = {
      {"FARDALE", true, "grv-2-3-4-12-5-13-15", true},
      {"Maple Ridge Cemetery", false, "grv-3-2-4-17-5-20-21-22-12-11-7-23-24-8-10-13-15-15-15-9-16", true},
      {"Cedar Grove Burial Ground", false, "grv-2-3-7-8-11-4-5-13-16-12", false}};

  void reset() { *this = OptionsState(); }
};

OptionsState& Options();

}  // namespace core
