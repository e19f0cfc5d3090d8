#include "settings/logic/csvimport_commands.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "core/burials.h"
#include "core/corewindows.h"
#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/filehelpers_state.h"
#include "core/find_state.h"
#include "core/options_state.h"
#include "core/recordtables.h"
#include "core/searchset.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/tablefiles.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "settings/logic/csvimport.h"
#include "settings/logic/csvimport_mask.h"
#include "settings/logic/merge.h"
#include "settings/logic/samplerecords.h"

namespace settings {

namespace {

namespace files = platform::files;

// "1 row was" / "3 rows were".
std::string CountWas(int32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? std::string(one) + " was" : std::string(many) + " were");
}

bool HaveRecordTables() {
  const core::TablesState& t = core::Tables();
  return t.GrvGrid && t.OwnersGrid && t.LotcomGrid && t.GrvGrid->Rows() > core::kFirstRecordRow;
}

// The select table shows the grave table again after a refusal.
void ShowGraveTable() {
  core::TableGrid& report = core::SelectTable().ReportGrid;
  core::CopyGridTable(*core::Tables().GrvGrid, report, "ALL", 0);
  core::BuildSearchSet(report);
  core::Windows().RefreshMainWindow();
}

void Refuse(const std::string& why, const char* outcome) {
  ShowGraveTable();
  platform::MsgBox(platform::CrLines({why, outcome}));
}

// After the grave table has new rows: the burial lists, its files, the
// marks that make the next save write the record tables, and the select
// table showing the whole grave table.
void FinishingSteps() {
  core::TablesState& t = core::Tables();
  // The lots of the grave rows, looked up once for the burial lists and the
  // search set: nothing between changes a lot cell.
  std::vector<int32_t> lots;
  core::BuildBurialLists(*t.GrvGrid, lots);
  // A failed save has shown its file error; the grid is marked changed
  // below all the same, so the next save of the database writes it.
  (void)core::SaveTable(*t.GrvGrid, "grv");
  core::MarkTableChanged(*t.LotcomGrid);
  core::MarkTableChanged(*t.GrvGrid);
  core::MarkTableChanged(*t.OwnersGrid);
  core::TableGrid& report = core::SelectTable().ReportGrid;
  core::CopyGridTable(*t.GrvGrid, report, "ALL", 0);
  core::Finds().StoredFind.RowsFound = 0;
  core::BuildSearchSetOfWholeCopy(report, lots);
  core::Windows().RefreshMainWindow();
}

// A file this large is not kept around once its rows are read: neither its
// bytes (in the buffer table loads keep) nor the import table, once its rows
// are in the grave table. Each would hold as much memory again as the file
// until the next import, and every step after it would add to that peak.
constexpr size_t kLargeImport = 4u << 20;

// Gives the import table's memory back once its rows have been taken.
void ReleaseLargeImport(const core::TableGrid& import, size_t fileBytes) {
  if (fileBytes < kLargeImport) return;
  core::TableGrid& kept = core::TableGridMember("import");
  if (&kept != &import) return;
  core::ResetTableGrid(kept, "import");
  core::MarkTableSaved(kept);
  // The select table shows a copy of it until the finishing steps copy the
  // grave table there: that copy goes too, before the new one is made.
  core::TableGrid& report = core::SelectTable().ReportGrid;
  if (core::GetTableName(report) == "import") core::ResetTableGrid(report, "import");
}

// The chosen file as the import table, shown in the select table; nullptr
// (after a message) when there is nothing to import. fileBytes: the file's
// size.
core::TableGrid* ReadImportTable(const std::string& title, std::vector<std::string>& notes, size_t& fileBytes) {
  platform::FileRequest request;
  request.title = title;
  request.filter = kCsvFilter;
  request.initialDir = files::ParentDir(core::StartUpValues().DataBasePath);
  const std::optional<std::string> chosen = platform::Prompts().OpenFile(request);
  if (!chosen || platform::Trim(*chosen).empty()) return nullptr;
  const std::string path = files::AbsolutePath(*chosen);

  // The file goes into the buffer that table loads keep (its memory is in
  // hand already), given back as soon as the rows are read.
  std::optional<core::KeptReadBuffer> read(std::in_place);
  std::string& bytes = read->bytes;
  if (const int err = files::ReadAll(path, bytes)) {
    core::FileErrorState& e = core::LastFileError();
    e.FileErrPath = path;
    e.FileErrMode = "I";
    e.FileErrNumber = err;
    e.FileErrText = files::ErrorText(err);
    core::ShowFileError("Nothing was imported.");
    return nullptr;
  }
  // The import table only carries one file's rows to the grave table, and
  // nothing reads it between imports. A file that cannot be read leaves it
  // empty (and unchanged: a save does not write it over its files).
  core::TableGrid& import = core::TableGridMember("import");
  core::ResetTableGrid(import, "import");
  core::MarkTableSaved(import);
  CsvTable csv;
  core::TableGrid grid = CsvImportGrid(bytes, "import", csv);
  fileBytes = bytes.size();
  if (fileBytes >= kLargeImport) std::string().swap(bytes);
  read.reset();
  if (!csv.error.empty()) {
    platform::MsgBox(platform::CrLines({path, csv.error, "Nothing was imported."}));
    return nullptr;
  }
  if (const std::string cut = CutColumnsNote(csv); !cut.empty()) notes.push_back(cut);
  if (const std::string lacking = LackingCharsNote(csv); !lacking.empty()) notes.push_back(lacking);
  if (core::SaveTable(grid, "import") != 0) return nullptr;  // the file error has been shown
  // The grid is what loading the files just written gives back, so it is
  // kept as the import table instead of being read again.
  import = std::move(grid);
  core::CopyGridTable(import, core::SelectTable().ReportGrid, "ALL", 0);
  core::Windows().RefreshMainWindow();
  return &import;
}

void Merge(const core::TableGrid& import, std::vector<std::string> notes, size_t fileBytes) {
  core::TablesState& t = core::Tables();
  core::TableGrid& graves = *t.GrvGrid;
  // A leading row that is no title line of the grave table is shown to the
  // user, who says whether it is a record (titles in other words, a line
  // of a report's head).
  const MergePlan plan = PlanMerge(import, graves, [&import](int32_t row) {
    return platform::MsgBox(IsRecordPrompt(import, row), platform::MsgButtons::YesNo) == platform::MsgResult::Yes;
  });
  if (!plan.refusal.empty()) {
    Refuse(plan.refusal, "Nothing was added.");
    return;
  }
  const int32_t first = MergeImportRows(plan, import, graves);
  ReleaseLargeImport(import, fileBytes);
  const NewRowsCheck check = CheckNewGraveRows(graves, first, t.GrvCols);
  FinishingSteps();
  std::vector<std::string> lines = {CountWas(graves.Rows() - first, "row", "rows") + " added to the grave table."};
  if (!plan.leftOut.empty())
    lines.push_back(CountWas(int32_t(plan.leftOut.size()), "title line", "title lines") + " left out.");
  for (const std::string& n : NewRowsNotes(check)) lines.push_back(n);
  for (const std::string& n : notes) lines.push_back(n);
  platform::MsgBox(platform::CrLines(lines));
}

void Import(const core::TableGrid& import, std::vector<std::string> notes, size_t fileBytes) {
  core::TablesState& t = core::Tables();
  const std::string& cemetery = core::Options().CemeteryName;
  const ImportMaskChoice choice = ImportMaskFor(cemetery);
  std::string mask = choice.mask;
  if (choice.ask) mask = platform::InputBox(ImportMaskPrompt(*t.GrvGrid), kImportMaskCaption, choice.mask);
  if (platform::Trim(mask).empty()) {
    Refuse("No mask was given.", "Nothing was imported.");
    return;
  }
  if (mask == kMergeMode) {
    Merge(import, std::move(notes), fileBytes);
    return;
  }
  if (mask == kVolumeRequest) {
    ShowGraveTable();
    VolumeTest();
    return;
  }
  const bool farDale = cemetery == "FARDALE";
  const CheckedMask checked = CheckImportMask(mask, *t.GrvGrid, import, farDale);
  if (!checked.refusal.empty()) {
    Refuse(checked.refusal, "Nothing was imported.");
    return;
  }
  core::TableGrid& graves = *t.GrvGrid;
  // The old rows go; their text buffer, its room kept, takes the new ones.
  graves.SetRows(core::kFirstRecordRow + 1);
  // The finishing steps rebuild the burial lists, the select table and the
  // search set over the new rows, and nothing reads them before.
  core::EmptyRecordTables();
  // Every row is checked as the mask writes it, while its cells are at
  // hand: a pass of its own over the new table afterwards found each row
  // gone from the cache again.
  NewRowsChecker checker(graves, core::kFirstRecordRow, t.GrvCols);
  ApplyImportMask(checked, import, graves, t.GrvCols, farDale, nullptr, &checker);
  for (int32_t r = std::max(import.Rows(), core::kFirstRecordRow); r < graves.Rows(); ++r) checker.Check(graves, r);
  ReleaseLargeImport(import, fileBytes);
  const NewRowsCheck check = checker.TakeResult();
  FinishingSteps();
  std::vector<std::string> lines = {CountWas(graves.Rows() - core::kFirstRecordRow, "row", "rows") +
                                    " imported into the grave table."};
  for (const std::string& n : NewRowsNotes(check)) lines.push_back(n);
  for (const std::string& n : notes) lines.push_back(n);
  platform::MsgBox(platform::CrLines(lines));
}

}  // namespace

void ImportCsvFile(const std::string& mode) {
  if (!HaveRecordTables()) return;
  const bool merge = mode == kMergeMode;
  std::vector<std::string> notes;
  size_t fileBytes = 0;
  const core::TableGrid* import = ReadImportTable(merge ? "Merge Databases" : "Import Grid", notes, fileBytes);
  if (!import) return;
  if (merge) Merge(*import, std::move(notes), fileBytes);
  else Import(*import, std::move(notes), fileBytes);
}

void VolumeTest(std::mt19937& random) {
  if (!HaveRecordTables()) return;
  core::DatabaseFile().VolumeTestFlag = -1;
  core::ClearRecordTables();
  const std::vector<int32_t> lots = StructureLotRows();
  const int32_t lotCount = static_cast<int32_t>(lots.size());
  const std::string answer = platform::InputBox(kSampleLotsPrompt, "", std::to_string(lotCount));
  GenerateSampleRecords(SampleLotCount(answer, lotCount), random);
  FinishingSteps();
}

void VolumeTest() {
  std::mt19937 random(static_cast<std::mt19937::result_type>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
  VolumeTest(random);
}

}  // namespace settings
