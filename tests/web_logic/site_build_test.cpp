#include "web/logic/site_build.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "site_fixture.h"
#include "web/logic/web_dates.h"
#include "support/listing.h"

namespace web_test {
namespace {

using platform::MsgResult;

TEST_F(SiteTest, LotRanges) {
  web::BuildSettings s;
  const struct {
    const char* first;
    const char* last;
    const char* lot;
    bool in;
  } cases[] = {{"ALL", "", "A5", true},   {" all ", "", "123456", true}, {"A01", "A20", "A05", true},
               {"a01", "a20", "a20", true}, {"A01", "A20", "A5", false}, {"A01", "A20", "A100", false},
               {"A01", "A20", "A21", false}, {"A01", "A20", "B05", false}};
  for (const auto& c : cases) {
    s.firstLot = c.first;
    s.lastLot = c.last;
    EXPECT_EQ(web::IsLotInRange(s, c.lot), c.in) << c.first << "-" << c.last << " " << c.lot;
  }
  s.firstLot = "A01";
  s.lastLot = " ";
  EXPECT_NE(web::CheckLotRange(s), "");  // an empty last id would leave out every lot
  s.firstLot = "All";
  EXPECT_EQ(web::CheckLotRange(s), "");
}

TEST_F(SiteTest, BuildFolderOfAStoredValue) {
  EXPECT_EQ(web::PubDirOf(""), root + "/user/web");
  EXPECT_EQ(web::PubDirOf("C:"), root + "/user/web");
  EXPECT_EQ(web::PubDirOf("D:\\web"), root + "/user/web");
  EXPECT_EQ(web::PubDirOf(root + "/site/"), root + "/site");
  const web::WebPaths p = web::SetWebPaths(root + "/site", "Hill");
  EXPECT_EQ(p.rootDir, root + "/site/hill-cem");
  EXPECT_EQ(p.lotsDir, root + "/site/hill-cem/lots");
  EXPECT_EQ(p.homePageDir, root + "/site/hill-hpg");
}

TEST_F(SiteTest, LotListKeepsWholeIdsShortestFirst) {
  for (const char* id : {"123456", "12", "023456", "7", "A5", "A05"}) AddLot(id);
  std::vector<std::string> ids;
  for (const web::LotEntry& e : web::BuildLotList()) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"7", "12", "A5", "A05", "023456", "123456"}));
}

TEST_F(SiteTest, LotsChangedByStampOrByPicturesSinceTheMark) {
  const int32_t later = AddLot("1"), same = AddLot("2"), none = AddLot("3"), empty = AddLot("4"), older = AddLot("5");
  const int32_t pic = AddLot("12"), obt = AddLot("13"), mrk = AddLot("14"), oldPics = AddLot("15");
  Stamp("1", "06/01/2021 12:00:01");
  Stamp("2", "06/01/2021 12:00:00");
  Stamp("4", "");
  Stamp("5", "05/31/2021 23:59:59");
  const std::int64_t after = LocalEpoch(2021, 6, 1, 12, 0, 1), before = LocalEpoch(2021, 5, 1, 8, 0, 0);
  Picture("L12.jpg", before);
  Picture("L12(2).jpg", after);
  AddBurial(obt, "77");
  Picture("OBT77.jpg", after);
  Picture("MRK14-2-1.jpg", after);
  Picture("L15.jpg", before);
  Picture("MRK15-1-1.jpg", before);
  Picture("MRK1500-1-1.jpg", after);  // another lot's marker

  web::SiteBuild b = Prepare(/*total=*/false);
  b.picListing = core::ListPicDir(b.picDir);
  const struct {
    int32_t row;
    bool changed;
  } cases[] = {{later, true}, {same, true}, {none, false}, {empty, false}, {older, false},
               {pic, true},   {obt, true},  {mrk, true},   {oldPics, false}};
  for (const auto& c : cases) EXPECT_EQ(web::IsLotChanged(b, c.row), c.changed) << core::StructureModel().StrucIds[size_t(c.row)];
  // The burial's picture gone, and with it every burial picture of the
  // folder: the lot has nothing new.
  ASSERT_EQ(pf::DeleteFile(b.picDir + "/OBT77.jpg"), 0);
  b.picListing = core::ListPicDir(b.picDir);
  EXPECT_FALSE(web::IsLotChanged(b, obt));
  b.settings.total = true;
  EXPECT_TRUE(web::IsLotChanged(b, none));
}

// The program's builds run every page writer; only a test chooses fewer.
TEST_F(SiteTest, APreparedBuildTakesEveryPageWriter) {
  const web::PageWriters w = web::PrepareBuild(web::BuildSettings{}, root + "/site").writers;
  EXPECT_TRUE(w.homePage && w.mapPage && w.namePages && w.lotIndex && w.helpPages && w.contactPage && w.lotPage &&
              w.picturePages && w.lotMarkers && w.areaLots && w.cemeteryBox);
}

TEST_F(SiteTest, TotalBuildStagesIconsBackgroundAndMarksTheTreeComplete) {
  AddLot("7");
  ASSERT_EQ(pf::AtomicReplace(root + "/work/Hill.jpg", "background"), 0);
  web::SiteBuild b = Prepare();
  std::vector<std::string> shown;
  b.progress = [&](const std::string& text) {
    shown.push_back(text);
    return false;
  };
  ASSERT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
  EXPECT_TRUE(prompts->AllAnswered());
  for (const char* d : {"pics", "dsppics", "lots", "misc"}) EXPECT_TRUE(pf::IsDirectory(Site() + "/" + d)) << d;
  for (const std::string& icon : web::IconNames()) EXPECT_EQ(Read(Site() + "/misc/" + icon), "icon " + icon);
  EXPECT_EQ(Read(Site() + "/misc/hill.jpg"), "background");
  EXPECT_EQ(b.siteFileCount, 9);
  EXPECT_EQ(b.smallMapHeight, 150);
  EXPECT_EQ(b.report.errors, 0);
  EXPECT_EQ(web::BuildEndText(b), "The build was successful. \r\nSee the build progress box for details.");
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.back().find("Total files built:      9\r\nTotal size:             0.000 MB"), std::string::npos);
  const std::optional<web::SiteMarker> m = web::ReadSiteMarker(Site());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->database, root + "/Hill.cmf");
  EXPECT_EQ(m->state, "complete");
  EXPECT_EQ(m->kind, "total");
  EXPECT_EQ(m->errors, 0);
  EXPECT_EQ(m->fingerprint, b.fingerprint);
  EXPECT_EQ(web::CountStagedFiles(b.paths), 9);
}

// The build keeps, beside its marker, the list of the files it wrote (what
// an upload's clean-up keeps on the server); a list that is not the one
// the marker names is no list.
TEST_F(SiteTest, AFinishedBuildListsTheFilesItWrote) {
  AddLot("7");
  ASSERT_EQ(pf::AtomicReplace(root + "/work/Hill.jpg", "background"), 0);
  web::SiteBuild b = Prepare();
  ASSERT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
  std::optional<web::SiteMarker> m = web::ReadSiteMarker(Site());
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->cleanedUp);
  std::optional<web::BuiltFiles> built = web::ReadBuiltFiles(Site(), *m);
  ASSERT_TRUE(built);
  web::BuiltFiles expected{{"misc/hill.jpg", 10}};
  for (const std::string& icon : web::IconNames()) expected["misc/" + icon] = std::int64_t(("icon " + icon).size());
  EXPECT_EQ(*built, expected);
  web::BuiltFilesState listState = web::BuiltFilesState::None;
  EXPECT_TRUE(web::ReadBuiltFiles(Site(), *m, &listState));
  EXPECT_EQ(listState, web::BuiltFilesState::Whole);
  ASSERT_EQ(pf::AtomicReplace(Site() + "/" + web::kBuiltFilesName, "10 misc/hill.jpg\n"), 0);
  EXPECT_FALSE(web::ReadBuiltFiles(Site(), *m, &listState));
  EXPECT_EQ(listState, web::BuiltFilesState::Changed);
  ASSERT_EQ(pf::DeleteFile(Site() + "/" + web::kBuiltFilesName), 0);
  EXPECT_FALSE(web::ReadBuiltFiles(Site(), *m, &listState));
  EXPECT_EQ(listState, web::BuiltFilesState::Changed);
  m->builtFiles.clear();
  EXPECT_FALSE(web::ReadBuiltFiles(Site(), *m, &listState));
  EXPECT_EQ(listState, web::BuiltFilesState::None);
}

// The site folder's marker and lists hold every name and value the build
// can give them (a line break, "%", a lot page "lot-A:1.htm"), each as a
// whole record; what an earlier build left in the shape it wrote then
// (plain lines) is read as it was; a record cut short or damaged is none.
TEST_F(SiteTest, TheSiteRecordsHoldEveryNameAndStillReadAnEarlierBuildsShape) {
  std::filesystem::create_directories(Site() + "/lots");
  const std::vector<std::string> files = {"index.htm", "lots/lot-A:1.htm", "lots/100%.htm", "lots/two\nlines.htm",
                                          "lots/back\\slash.htm"};
  for (const std::string& name : files) ASSERT_EQ(pf::AtomicReplace(Site() + "/" + name, name), 0) << name;
  web::SiteMarker m;
  m.database = root + "/Hill\n100%.cmf";
  m.kind = "total";
  m.start = "06/01/2021 12:00:00";
  m.errors = 2;
  m.state = "complete";
  m.firstLot = "ALL";
  m.sentTo = "user@host:21/www";
  web::PageRecord pages;
  for (const std::string& name : files) pages[name] = {"d-" + std::to_string(name.size()), 1622548800};
  ASSERT_EQ(web::WritePageRecord(Site(), pages, m.pageRecord), 0);
  ASSERT_EQ(web::RecordBuiltFiles(Site(), m), 0);
  ASSERT_EQ(web::WriteSiteMarker(Site(), m), 0);
  for (const char* name : {web::kSiteMarkerName, web::kPageRecordName, web::kBuiltFilesName})
    EXPECT_EQ(Read(Site() + "/" + name).rfind("Plotward site", 0), 0u) << name;

  web::BuiltFiles built;
  for (const std::string& name : files) built[name] = std::int64_t(name.size());
  const auto expectRead = [&](const char* shape) {
    SCOPED_TRACE(shape);
    const std::optional<web::SiteMarker> read = web::ReadSiteMarker(Site());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->database, m.database);
    EXPECT_EQ(read->errors, 2);
    EXPECT_EQ(read->state, "complete");
    EXPECT_EQ(read->firstLot, "ALL");
    EXPECT_EQ(read->sentTo, "user@host:21/www");
    std::optional<web::PageRecord> readPages = web::ReadPageRecord(Site(), *read);
    ASSERT_TRUE(readPages);
    EXPECT_EQ(readPages->size(), pages.size());
    for (const auto& [name, page] : pages) {
      ASSERT_TRUE(readPages->count(name)) << name;
      EXPECT_EQ(readPages->at(name).digest, page.digest);
      EXPECT_EQ(readPages->at(name).stagedAt, page.stagedAt);
    }
    web::BuiltFilesState state = web::BuiltFilesState::None;
    EXPECT_EQ(web::ReadBuiltFiles(Site(), *read, &state), std::optional<web::BuiltFiles>(built));
    EXPECT_EQ(state, web::BuiltFilesState::Whole);
  };
  expectRead("whole records");

  // The shape an earlier build wrote: the marker's lines ended in CR LF,
  // the lists' in LF, a list's line break and backslash written \n and \\,
  // the marker naming each list by the SHA-1 of its bytes.
  const auto sha1 = [](const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1).toHex().toStdString();
  };
  std::string pageBytes, listBytes;
  for (const auto& [name, page] : pages)
    if (name.find('\n') == std::string::npos) pageBytes += page.digest + " 1622548800 " + name + "\n";
  for (const auto& [name, size] : built) {
    std::string listed;
    for (const char c : name) listed += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
    listBytes += std::to_string(size) + " " + listed + "\n";
  }
  pages.erase("lots/two\nlines.htm");  // the earlier record never held it
  m.database = root + "/Hill 100%.cmf";
  ASSERT_EQ(pf::AtomicReplace(Site() + "/" + web::kPageRecordName, pageBytes), 0);
  ASSERT_EQ(pf::AtomicReplace(Site() + "/" + web::kBuiltFilesName, listBytes), 0);
  ASSERT_EQ(pf::AtomicReplace(Site() + "/" + web::kSiteMarkerName,
                              "database=" + m.database + "\r\nkind=total\r\nstart=06/01/2021 12:00:00\r\nerrors=2\r\n"
                              "fingerprint=\r\nstate=complete\r\nfirstlot=ALL\r\nlastlot=\r\npages=" + sha1(pageBytes) +
                                  "\r\nfiles=" + sha1(listBytes) + "\r\ncleanup=\r\nsentto=user@host:21/www\r\n"),
            0);
  expectRead("an earlier build's shape");

  // Written again, then cut short or changed by a byte: no marker, no list.
  ASSERT_EQ(web::WriteSiteMarker(Site(), *web::ReadSiteMarker(Site())), 0);
  ASSERT_EQ(web::RecordBuiltFiles(Site(), m), 0);
  ASSERT_EQ(web::WriteSiteMarker(Site(), m), 0);
  ASSERT_TRUE(web::ReadSiteMarker(Site()));
  ASSERT_TRUE(web::ReadBuiltFiles(Site(), m));
  const std::string marker = Read(Site() + "/" + web::kSiteMarkerName);
  ASSERT_EQ(pf::AtomicReplace(Site() + "/" + web::kSiteMarkerName, marker.substr(0, marker.size() - 30)), 0);
  EXPECT_FALSE(web::ReadSiteMarker(Site()));
  std::string list = Read(Site() + "/" + web::kBuiltFilesName);
  list[list.find("index.htm")] = 'I';
  ASSERT_EQ(pf::AtomicReplace(Site() + "/" + web::kBuiltFilesName, list), 0);
  m.builtFiles = sha1(list);  // even beside a marker naming the changed bytes
  web::BuiltFilesState state = web::BuiltFilesState::None;
  EXPECT_FALSE(web::ReadBuiltFiles(Site(), m, &state));
  EXPECT_EQ(state, web::BuiltFilesState::Changed);
}

// A staged file whose size cannot be read (an I/O error) is never left off
// the list: the build ends with an error naming it, the marker names no
// list (so no upload's clean-up takes the build's files for stale ones),
// and the file stays staged.
TEST_F(SiteTest, AFileTheListCannotReadEndsTheBuildWithAnError) {
  ASSERT_EQ(pf::AtomicReplace(root + "/work/Hill.jpg", "background"), 0);
  for (const std::string file : {"misc/hill.jpg", "misc/htmlxpic.png"}) {
    SCOPED_TRACE(file);
    pf::FailStep(pf::FaultStep::Stat, 1, EIO, Site() + "/" + file);
    web::SiteBuild b = Prepare();
    ASSERT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
    EXPECT_FALSE(pf::FailureLeft(pf::FaultStep::Stat));
    EXPECT_EQ(b.report.errors, 1);
    EXPECT_TRUE(Reported(b, "Could not list " + Site() + "/" + file + " in " + Site() + "/" +
                                web::kBuiltFilesName + ": error 57 - Device I/O error"))
        << ::testing::PrintToString(b.report.lines);
    EXPECT_EQ(web::BuildEndText(b).rfind("BUILD ENDED WITH 1 ERRORS", 0), 0u);
    const std::optional<web::SiteMarker> m = web::ReadSiteMarker(Site());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->errors, 1);
    EXPECT_EQ(m->builtFiles, "");
    EXPECT_FALSE(web::ReadBuiltFiles(Site(), *m));
    EXPECT_FALSE(Read(Site() + "/" + file).empty());
  }
  // A name with a line break is listed whole, not left out.
  ASSERT_EQ(pf::AtomicReplace(Site() + "/misc/a\nb.htm", "odd"), 0);
  web::SiteMarker m;
  ASSERT_EQ(web::RecordBuiltFiles(Site(), m), 0);
  const std::optional<web::BuiltFiles> listed = web::ReadBuiltFiles(Site(), m);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->count("misc/a\nb.htm"), 1u);
  EXPECT_EQ(listed->size(), 10u);
}

// The old tree's files are deleted beside the build through platform/files:
// a delete that fails leaves its file in the hidden folder it was moved
// to, out of the new site and its list, for the next build to clear.
TEST_F(SiteTest, AnOldFileThatWillNotGoStaysAsideOutOfTheSite) {
  web::SiteBuild first = Prepare();
  ASSERT_EQ(web::BuildWebSite(first), web::BuildOutcome::Done);
  const std::string aside = Site() + "/.plotward-old-misc";
  pf::FailStep(pf::FaultStep::Delete, 1, EIO, aside + "/htmlstone.png");
  web::SiteBuild again = Prepare();
  ASSERT_EQ(web::BuildWebSite(again), web::BuildOutcome::Done);
  EXPECT_EQ(test_support::Listed(aside), (std::vector<std::string>{"htmlstone.png"}));
  EXPECT_EQ(Read(Site() + "/misc/htmlstone.png"), "icon htmlstone.png");
  const std::optional<web::BuiltFiles> built = web::ReadBuiltFiles(Site(), *web::ReadSiteMarker(Site()));
  ASSERT_TRUE(built);
  EXPECT_EQ(built->size(), web::IconNames().size());
  EXPECT_EQ(web::CountStagedFiles(again.paths), int32_t(web::IconNames().size()));
  web::SiteBuild third = Prepare();
  ASSERT_EQ(web::BuildWebSite(third), web::BuildOutcome::Done);
  EXPECT_FALSE(pf::DirExists(aside));
}

TEST_F(SiteTest, IncrementalBuildAfterAnUploadLeavesIconsOutAndWritesChangedLots) {
  const int32_t changed = AddLot("1");
  AddLot("2");
  Stamp("1", "07/01/2021 08:00:00");
  std::vector<int32_t> written;
  writers.lotPage = [&](web::SiteBuild& b, int32_t row) {
    written.push_back(row);
    web::WebPage page;
    web::WritePageHeader(page, 3, b.frame);
    if (web::StagePage(b, b.paths.lotsDir + "/" + web::LotPageName(core::StructureModel().StrucIds[size_t(row)]), page))
      ++b.lotPageCount;
  };
  web::SiteBuild first = Prepare();
  ASSERT_EQ(web::BuildWebSite(first), web::BuildOutcome::Done);
  EXPECT_EQ(written.size(), 2u);
  // The upload sends and deletes every staged file; the marker stays.
  for (const std::string* d : {&first.paths.rootDir, &first.paths.lotsDir, &first.paths.miscDir})
    for (const std::string& n : test_support::Listed(*d)) ASSERT_EQ(pf::DeleteFile(*d + "/" + n), 0);
  written.clear();
  web::SiteBuild next = Prepare(/*total=*/false);
  ASSERT_EQ(web::BuildWebSite(next), web::BuildOutcome::Done);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(written, std::vector<int32_t>{changed});
  EXPECT_EQ(next.lotPageCount, 1);
  EXPECT_TRUE(pf::IsFile(Site() + "/lots/lot-1.htm"));
  EXPECT_TRUE(test_support::Listed(Site() + "/misc").empty());
  EXPECT_EQ(web::ReadSiteMarker(Site())->kind, "incremental");
}

TEST_F(SiteTest, RefusalsLeaveTheTreeAsItWas) {
  AddLot("7");
  ASSERT_EQ(pf::MakeDir(Site()), 0);
  ASSERT_EQ(pf::AtomicReplace(Site() + "/index.htm", "old"), 0);
  core::StructureModelState& m = core::StructureModel();
  // A map without a cemetery record, then one of size 0 x 0.
  const int32_t cem = m.CurCem;
  m.CurCem = 0;
  prompts->ExpectMessage("no cemetery (CEM) record", MsgResult::OK);
  web::SiteBuild a = Prepare();
  EXPECT_EQ(web::BuildWebSite(a), web::BuildOutcome::Refused);
  m.CurCem = cem;
  m.StrucRcds[size_t(cem)].XSize = m.StrucRcds[size_t(cem)].YSize = 0;
  prompts->ExpectMessage("no cemetery (CEM) record", MsgResult::OK);
  web::SiteBuild b = Prepare();
  EXPECT_EQ(web::BuildWebSite(b), web::BuildOutcome::Refused);
  m.StrucRcds[size_t(cem)].XSize = m.StrucRcds[size_t(cem)].YSize = 100;
  // A tree no build of this database wrote is never cleared.
  prompts->ExpectMessage("holds files that no web build of this database wrote", MsgResult::OK);
  web::SiteBuild c = Prepare();
  EXPECT_EQ(web::BuildWebSite(c), web::BuildOutcome::Refused);
  web::SiteMarker other;
  other.database = root + "/Other.cmf";
  other.state = "complete";
  ASSERT_EQ(web::WriteSiteMarker(Site(), other), 0);
  prompts->ExpectMessage("holds files that no web build of this database wrote", MsgResult::OK);
  web::SiteBuild d = Prepare();
  EXPECT_EQ(web::BuildWebSite(d), web::BuildOutcome::Refused);
  // An empty last lot id.
  web::BuildSettings s;
  s.firstLot = "A01";
  prompts->ExpectMessage("Enter a Last Lot Id", MsgResult::OK);
  web::SiteBuild e = web::PrepareBuild(s, root + "/site");
  e.writers = writers;
  EXPECT_EQ(web::BuildWebSite(e), web::BuildOutcome::Refused);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Read(Site() + "/index.htm"), "old");
}

TEST_F(SiteTest, UnsentFilesAskBeforeAnIncrementalBuild) {
  AddLot("7");
  web::SiteBuild first = Prepare();
  ASSERT_EQ(web::BuildWebSite(first), web::BuildOutcome::Done);
  // Everything but three files was uploaded.
  for (const std::string& n : test_support::Listed(Site() + "/misc"))
    if (n != "htmlstone.png" && n != "htmltree.png" && n != "htmlxpic.png") {
      ASSERT_EQ(pf::DeleteFile(Site() + "/misc/" + n), 0);
    }
  ASSERT_EQ(web::CountStagedFiles(first.paths), 3);

  prompts->ExpectMessage("3 staged files were never uploaded. OK builds the whole site; Cancel keeps them",
                         MsgResult::Cancel);
  web::SiteBuild kept = Prepare(/*total=*/false);
  EXPECT_EQ(web::BuildWebSite(kept), web::BuildOutcome::Cancelled);
  EXPECT_EQ(web::CountStagedFiles(first.paths), 3);

  prompts->ExpectMessage("3 staged files were never uploaded.", MsgResult::OK);
  web::SiteBuild whole = Prepare(/*total=*/false);
  EXPECT_EQ(web::BuildWebSite(whole), web::BuildOutcome::Done);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(whole.settings.total);
  EXPECT_EQ(web::CountStagedFiles(first.paths), 8);  // every icon again
  EXPECT_EQ(web::ReadSiteMarker(Site())->kind, "total");
}

// A build over an earlier one leaves none of the old files and no folder
// of its own behind: the old folders emptied beside the build, one that
// holds a file or folder of the user's own emptied in place and kept whole
// otherwise, and the aside folder of a build that did not end cleared.
TEST_F(SiteTest, ARebuildClearsTheOldTreeAndKeepsWhatItDidNotWrite) {
  AddLot("7");
  web::SiteBuild first = Prepare();
  ASSERT_EQ(web::BuildWebSite(first), web::BuildOutcome::Done);
  for (const char* name : {"a.jpg", "b.jpg"}) ASSERT_EQ(pf::AtomicReplace(Site() + "/pics/" + name, "old"), 0);
  ASSERT_EQ(pf::AtomicReplace(Site() + "/lots/lot-9.htm", "old"), 0);
  ASSERT_EQ(pf::AtomicReplace(Site() + "/dsppics/.htaccess", "mine"), 0);
  ASSERT_EQ(pf::AtomicReplace(Site() + "/dsppics/L9.htm", "old"), 0);
  ASSERT_EQ(pf::MakeDir(Site() + "/.plotward-old-lots"), 0);
  ASSERT_EQ(pf::AtomicReplace(Site() + "/.plotward-old-lots/lot-8.htm", "left"), 0);

  web::SiteBuild again = Prepare();
  ASSERT_EQ(web::BuildWebSite(again), web::BuildOutcome::Done);
  EXPECT_EQ(again.report.errors, 0);
  EXPECT_TRUE(test_support::Listed(Site() + "/pics").empty());
  EXPECT_TRUE(test_support::Listed(Site() + "/lots").empty());
  EXPECT_TRUE(test_support::Listed(Site() + "/dsppics").empty());
  EXPECT_EQ(Read(Site() + "/dsppics/.htaccess"), "mine");
  EXPECT_EQ(test_support::Listed(Site() + "/misc").size(), web::IconNames().size());
  EXPECT_EQ(test_support::Listed(Site(), "*", /*withDirs=*/true),
            (std::vector<std::string>{"dsppics", "lots", "misc", "pics"}));
  for (const char* d : {"pics", "dsppics", "lots", "misc"})
    EXPECT_FALSE(pf::IsDirectory(Site() + "/.plotward-old-" + d)) << d;
  EXPECT_EQ(web::CountStagedFiles(again.paths), int32_t(web::IconNames().size()));
}

// An old tree of hundreds of files, in the folders moved aside, in the site
// folder and in an aside folder a build that did not end left: all gone
// when the rebuild says it is done, the new tree whole.
TEST_F(SiteTest, ARebuildOverALargeOldTreeLeavesNoneOfIt) {
  AddLot("7");
  web::SiteBuild first = Prepare();
  ASSERT_EQ(web::BuildWebSite(first), web::BuildOutcome::Done);
  const struct {
    const char* folder;
    int files;
  } old[] = {{"lots", 300}, {"pics", 150}, {"dsppics", 40}, {"", 120}, {".plotward-old-misc", 90}};
  ASSERT_EQ(pf::MakeDir(Site() + "/.plotward-old-misc"), 0);
  for (const auto& o : old)
    for (int i = 0; i < o.files; ++i)
      ASSERT_EQ(pf::AtomicReplace(pf::JoinPath(pf::JoinPath(Site(), o.folder), "old-" + std::to_string(i) + ".htm"),
                                  "old", /*flush=*/false),
                0);

  web::SiteBuild again = Prepare();
  ASSERT_EQ(web::BuildWebSite(again), web::BuildOutcome::Done);
  EXPECT_EQ(again.report.errors, 0);
  for (const char* d : {"pics", "dsppics", "lots"}) EXPECT_TRUE(test_support::Listed(Site() + "/" + d).empty()) << d;
  EXPECT_EQ(test_support::Listed(Site(), "old-*").size(), 0u);
  EXPECT_EQ(test_support::Listed(Site(), "*", /*withDirs=*/true),
            (std::vector<std::string>{"dsppics", "lots", "misc", "pics"}));
  for (const char* d : {"pics", "dsppics", "lots", "misc"})
    EXPECT_FALSE(pf::DirExists(Site() + "/.plotward-old-" + d)) << d;
  EXPECT_EQ(web::CountStagedFiles(again.paths), int32_t(web::IconNames().size()));
  EXPECT_EQ(again.siteFileCount, std::int64_t(web::IconNames().size()));
}

TEST_F(SiteTest, ChangedMapOrUnknownSiteForcesATotalBuild) {
  AddLot("7");
  web::SiteBuild unknown = Prepare(/*total=*/false);
  ASSERT_EQ(web::BuildWebSite(unknown), web::BuildOutcome::Done);
  EXPECT_TRUE(unknown.settings.total);
  EXPECT_TRUE(Reported(unknown, "No earlier build of this site is known"));
  for (const std::string& n : test_support::Listed(Site() + "/misc")) ASSERT_EQ(pf::DeleteFile(Site() + "/misc/" + n), 0);

  core::Options().CemeteryName = "Oak Hill East";
  web::SiteBuild renamed = Prepare(/*total=*/false);
  ASSERT_EQ(web::BuildWebSite(renamed), web::BuildOutcome::Done);
  EXPECT_TRUE(renamed.settings.total);
  EXPECT_TRUE(Reported(renamed, "changed since the last build"));
  for (const std::string& n : test_support::Listed(Site() + "/misc")) ASSERT_EQ(pf::DeleteFile(Site() + "/misc/" + n), 0);

  web::SiteBuild same = Prepare(/*total=*/false);
  ASSERT_EQ(web::BuildWebSite(same), web::BuildOutcome::Done);
  EXPECT_FALSE(same.settings.total);
}

TEST_F(SiteTest, AFailedWriteIsReportedOnceAndCounted) {
  AddLot("7");
  // The site marker is the build's first write: the fifth staged file is the sixth.
  pf::FailStep(pf::FaultStep::Write, 6, 28 /* ENOSPC */);
  web::SiteBuild b = Prepare();
  ASSERT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
  EXPECT_EQ(b.report.errors, 1);
  EXPECT_TRUE(Reported(b, "Could not write ")) << ::testing::PrintToString(b.report.lines);
  EXPECT_TRUE(Reported(b, "Could not write " + Site() + "/misc/htmlmarker.png")) << ::testing::PrintToString(b.report.lines);
  EXPECT_EQ(web::BuildEndText(b).rfind("BUILD ENDED WITH 1 ERRORS", 0), 0u);
  EXPECT_FALSE(pf::IsFile(Site() + "/misc/htmlmarker.png"));
  EXPECT_EQ(web::ReadSiteMarker(Site())->errors, 1);
}

// The markers of a build under way and of a complete build are on the disk
// only once the site folder's names are: each flush of that folder that
// fails ends the build with an error, in the box and in the marker; a
// failure at the flush after the marker that counts it is told too.
TEST_F(SiteTest, ASiteFolderThatCannotBeFlushedAfterAMarkerEndsWithAnError) {
  AddLot("7");
  struct Row {
    const char* flush;
    int nth;
    int times;
    std::vector<std::string> reported;
    int markerErrors;
  };
  const std::string folder = "The site folder " + Site() + " could not be written out to the disk after ";
  const Row rows[] = {
      {"after the building marker", 1, 1, {folder + "its building marker: error "}, 1},
      {"after the complete marker", 2, 1, {folder + "its marker: error "}, 1},
      {"after the complete marker and again after its count",
       2,
       2,
       {folder + "its marker: error ", folder + "its marker counted the errors: error "},
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flush);
    pf::FailStep(pf::FaultStep::Flush, row.nth, EIO, Site(), row.times);
    web::SiteBuild b = Prepare();
    ASSERT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
    EXPECT_FALSE(pf::FailureLeft(pf::FaultStep::Flush));
    EXPECT_EQ(b.report.errors, int(row.reported.size()));
    for (const std::string& line : row.reported)
      EXPECT_TRUE(Reported(b, line)) << line << "\n" << ::testing::PrintToString(b.report.lines);
    EXPECT_EQ(web::BuildEndText(b).rfind("BUILD ENDED WITH " + std::to_string(row.reported.size()) + " ERRORS", 0), 0u);
    const std::optional<web::SiteMarker> marker = web::ReadSiteMarker(Site());
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->state, "complete");
    EXPECT_EQ(marker->errors, row.markerErrors);
  }
  // With every flush of the folder whole, the build is clean again.
  web::SiteBuild clean = Prepare();
  ASSERT_EQ(web::BuildWebSite(clean), web::BuildOutcome::Done);
  EXPECT_EQ(clean.report.errors, 0) << ::testing::PrintToString(clean.report.lines);
  EXPECT_EQ(web::BuildEndText(clean).rfind("The build was successful.", 0), 0u);
}

TEST_F(SiteTest, MissingIconAndRefusedMenuLinesAreReported) {
  ASSERT_EQ(pf::DeleteFile(root + "/program/web/htmltree.png"), 0);
  ASSERT_EQ(pf::WriteLines(root + "/user/exmenuhill.txt",
                           {"Home,../index.htm", "Run,file:///etc/passwd", "X,java\tscript:alert(1)"}),
            0);
  web::SiteBuild b = Prepare();
  ASSERT_EQ(b.frame.extraMenu.size(), 1u);
  ASSERT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
  EXPECT_EQ(b.report.errors, 1);
  EXPECT_TRUE(Reported(b, "Icon file missing: " + root + "/program/web/htmltree.png"));
  EXPECT_TRUE(Reported(b, "Extra menu line left out (only relative, http, https and mailto links, without blanks or control "
                                "characters): Run,file:///etc/passwd"));
  EXPECT_TRUE(Reported(b, "characters): X,java\tscript:alert(1)"));
}

TEST_F(SiteTest, StopAtAYieldMarksTheTreeIncompleteAndRestoresTheLot) {
  const int32_t a = AddLot("1");
  AddLot("2");
  core::StructureModel().CurLot = a;
  int lotPages = 0;
  writers.lotPage = [&](web::SiteBuild&, int32_t) { ++lotPages; };
  web::SiteBuild b = Prepare();
  // Stop is asked once the first lot page is written, and stays asked, as
  // the window's Stop button does: the build also yields while it waits for
  // its deletes and flushes, as often as the machine is slow, so no count
  // of yields marks a place in the build.
  b.progress = [&](const std::string&) { return lotPages >= 1; };
  EXPECT_EQ(web::BuildWebSite(b), web::BuildOutcome::Stopped);
  EXPECT_EQ(lotPages, 1);
  EXPECT_EQ(web::ReadSiteMarker(Site())->state, "incomplete");
  EXPECT_EQ(core::StructureModel().CurLot, a);
  // The next incremental build cannot trust the stopped one.
  web::SiteBuild next = Prepare(/*total=*/false);
  ASSERT_EQ(web::BuildWebSite(next), web::BuildOutcome::Done);
  EXPECT_TRUE(next.settings.total);
  EXPECT_EQ(core::StructureModel().CurLot, a);

  // The stopped build's marker is on the disk once its folder is flushed;
  // that flush failing is told as an error too (the first flush of the
  // folder follows the building marker).
  pf::FailStep(pf::FaultStep::Flush, 2, EIO, Site());
  lotPages = 0;
  web::SiteBuild failing = Prepare();
  failing.progress = [&](const std::string&) { return lotPages >= 1; };
  EXPECT_EQ(web::BuildWebSite(failing), web::BuildOutcome::Stopped);
  EXPECT_FALSE(pf::FailureLeft(pf::FaultStep::Flush));
  EXPECT_TRUE(Reported(failing, "The site folder " + Site() +
                                    " could not be written out to the disk after its marker of a stopped build: error "))
      << ::testing::PrintToString(failing.report.lines);
}

TEST_F(SiteTest, CompressionReencodesJpegPicturesOnly) {
  AddLot("7");
  QImage img(64, 48, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  ASSERT_TRUE(img.save(QString::fromStdString(pf::SystemPath(root + "/pics/L7.jpg")), "JPG", 100));
  ASSERT_EQ(pf::AtomicReplace(root + "/pics/notes.txt", "not a picture"), 0);
  writers.lotPage = [](web::SiteBuild& b, int32_t) {
    web::StageCopy(b, b.picDir + "/L7.jpg", b.paths.picsDir + "/l7.jpg");
    web::StageCopy(b, b.picDir + "/notes.txt", b.paths.picsDir + "/notes.jpg");
  };
  web::SiteBuild b = Prepare();
  b.settings.compression = "50.4%";
  const std::string before = Read(root + "/pics/L7.jpg");
  ASSERT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
  EXPECT_EQ(b.picCompression, 50);
  EXPECT_EQ(b.compressCount, 1) << ::testing::PrintToString(b.report.lines);
  EXPECT_EQ(b.compressErrCount, 0);
  const std::string after = Read(Site() + "/pics/l7.jpg");
  EXPECT_TRUE(after != before);
  EXPECT_FALSE(QImage::fromData(QByteArray(after.data(), qsizetype(after.size()))).isNull());
  EXPECT_EQ(Read(Site() + "/pics/notes.jpg"), "not a picture");
  EXPECT_EQ(b.pictures, (std::vector<std::string>{"l7.jpg", "notes.jpg"}));
  EXPECT_NE(web::BuildProgressText(b).find("1   Compressions"), std::string::npos);

  prompts->ExpectMessage("Compression value must be from 0 and 100", MsgResult::OK);
  web::SiteBuild wrong = Prepare();
  wrong.settings.compression = "101";
  ASSERT_EQ(web::BuildWebSite(wrong), web::BuildOutcome::Done);
  EXPECT_EQ(wrong.picCompression, 0);
  EXPECT_EQ(Read(Site() + "/pics/l7.jpg"), before);
  EXPECT_EQ(web::BuildProgressText(wrong).find("Compressions"), std::string::npos);
}

using test_support::Tree;

// The picture folder or a folder of the site that cannot be listed is never
// taken for an empty one: the build is refused with its failure box before
// it deletes anything, and the site stays as the last build left it.
TEST_F(SiteTest, AFolderThatCannotBeListedRefusesTheBuildAndLeavesTheSite) {
  AddLot("7");
  Picture("L7.jpg", LocalEpoch(2021, 7, 1, 8, 0, 0));
  web::SiteBuild first = Prepare();
  ASSERT_EQ(web::BuildWebSite(first), web::BuildOutcome::Done);
  const auto site = Tree(root + "/site");
  const auto pictures = Tree(root + "/pics");
  for (const std::string& folder : {root + "/pics", Site(), Site() + "/pics", Site() + "/lots", Site() + "/misc"})
    for (const int err : {EIO, EACCES}) {
      prompts->ExpectMessage("!!!!!  BUILD NOT COMPLETE !!!!!\r\n\r\nThe folder " + folder + " could not be listed.",
                             MsgResult::OK);
      pf::FailStep(pf::FaultStep::List, 1, err, folder);
      web::SiteBuild b = Prepare();
      EXPECT_EQ(web::BuildWebSite(b), web::BuildOutcome::Refused) << folder << " " << err;
      pf::ClearFailures();
      EXPECT_TRUE(prompts->AllAnswered()) << folder << " " << err;
      EXPECT_EQ(Tree(root + "/site"), site) << folder << " " << err;
      EXPECT_EQ(Tree(root + "/pics"), pictures) << folder << " " << err;
    }
}

// A site folder that is a link is refused: the build would empty whatever
// it points at and write its pages there.
TEST_F(SiteTest, ALinkedSiteFolderIsRefusedAndItsTargetKeepsItsFiles) {
  AddLot("7");
  ASSERT_EQ(pf::MakeDir(root + "/site/hill-cem"), 0);
  ASSERT_EQ(pf::MakeDir(root + "/precious"), 0);
  ASSERT_EQ(pf::AtomicReplace(root + "/precious/family.jpg", "family picture"), 0);
  ASSERT_EQ(pf::AtomicReplace(root + "/precious/notes.htm", "notes"), 0);
  const auto kept = Tree(root + "/precious");
  for (const char* sub : {"pics", "lots", "misc", "dsppics"}) {
    const std::string link = Site() + "/" + sub;
    std::filesystem::create_directory_symlink(root + "/precious", link);
    prompts->ExpectMessage("The folder " + link + " is a link", MsgResult::OK);
    web::SiteBuild b = Prepare();
    EXPECT_EQ(web::BuildWebSite(b), web::BuildOutcome::Refused) << sub;
    EXPECT_TRUE(prompts->AllAnswered()) << sub;
    EXPECT_EQ(Tree(root + "/precious"), kept) << sub;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << sub;
    std::filesystem::remove(link);
  }
}

// The first refusals, each with its box, on the build's settings and the
// map alone; a compression out of range is said and taken as 0, never
// refused.
TEST_F(SiteTest, TheRefusalsBeforeAnyChangeEachSayWhy) {
  core::StructureModelState& m = core::StructureModel();
  const int32_t cem = m.CurCem;
  const std::string noCem = "The map has no cemetery (CEM) record with a width and a height above 0.";
  const std::string badName = "The database name can not name a web site folder.";
  const std::string badCompression = "Compression value must be from 0 and 100";
  const struct {
    const char* what;
    std::function<void(web::SiteBuild&)> change;
    std::string box;  // "" when none is shown
    bool refused;
    int compression;
  } cases[] = {
      {"no last lot id", [](web::SiteBuild& b) { b.settings.firstLot = "A01"; }, "Enter a Last Lot Id", true, 0},
      {"no cemetery record", [&](web::SiteBuild&) { m.CurCem = 0; }, noCem, true, 0},
      {"a cemetery row past the map", [&](web::SiteBuild&) { m.CurCem = int32_t(m.StrucRcds.size()); }, noCem, true, 0},
      {"no width", [&](web::SiteBuild&) { m.StrucRcds[size_t(cem)].XSize = 0; }, noCem, true, 0},
      {"a height below 0", [&](web::SiteBuild&) { m.StrucRcds[size_t(cem)].YSize = -5; }, noCem, true, 0},
      {"a width not a number", [&](web::SiteBuild&) { m.StrucRcds[size_t(cem)].XSize = std::nanf(""); }, noCem, true,
       0},
      {"no database name", [](web::SiteBuild& b) { b.dataBaseName.clear(); }, badName, true, 0},
      {"a name leaving the folder", [](web::SiteBuild& b) { b.dataBaseName = "../Hill"; }, badName, true, 0},
      {"a control character", [](web::SiteBuild& b) { b.dataBaseName = "Hi\x01ll"; }, badName, true, 0},
      {"compression above 100", [](web::SiteBuild& b) { b.settings.compression = "101"; }, badCompression, false, 0},
      {"compression below 0", [](web::SiteBuild& b) { b.settings.compression = "-1"; }, badCompression, false, 0},
      {"compression 100", [](web::SiteBuild& b) { b.settings.compression = "100"; }, "", false, 100},
      {"compression rounded", [](web::SiteBuild& b) { b.settings.compression = "49.6%"; }, "", false, 50},
  };
  for (const auto& c : cases) {
    m.CurCem = cem;
    m.StrucRcds[size_t(cem)].XSize = 400;
    m.StrucRcds[size_t(cem)].YSize = 300;
    web::SiteBuild b = Prepare();
    c.change(b);
    if (!c.box.empty()) prompts->ExpectMessage(c.box, MsgResult::OK);
    const std::optional<web::BuildOutcome> end = web::RefuseBeforeAnyChange(b);
    EXPECT_EQ(end, c.refused ? std::optional(web::BuildOutcome::Refused) : std::nullopt) << c.what;
    EXPECT_TRUE(prompts->AllAnswered()) << c.what;
    if (!c.refused) {
      EXPECT_EQ(b.picCompression, c.compression) << c.what;
    }
  }
  EXPECT_TRUE(test_support::Listed(root + "/site", "*", /*withDirs=*/true).empty());
}

// An incremental build goes on as one only after a complete build of the
// same fingerprint; staged files never uploaded are asked about only then,
// and a Cancel keeps them.
TEST_F(SiteTest, TheChoiceOfAWholeOrAnIncrementalBuild) {
  const std::string fingerprint = Prepare().fingerprint;
  auto markerOf = [&](const char* state, const std::string& print) {
    web::SiteMarker mk;
    mk.database = root + "/Hill.cmf";
    mk.state = state;
    mk.fingerprint = print;
    return std::optional<web::SiteMarker>(mk);
  };
  const std::optional<web::SiteMarker> none;
  const struct {
    const char* what;
    bool total;
    std::optional<web::SiteMarker> marker;
    int32_t staged;
    std::optional<MsgResult> asked;  // the answer to the question about unsent files
    std::optional<web::BuildOutcome> end;
    bool builtWhole;
    std::string note;  // "" when none is made
  } cases[] = {
      {"a whole build asked", true, none, 4, std::nullopt, std::nullopt, true, ""},
      {"no earlier build", false, none, 0, std::nullopt, std::nullopt, true, "No earlier build of this site is known"},
      {"a build that did not end", false, markerOf("incomplete", fingerprint), 3, std::nullopt, std::nullopt, true,
       "The last build of this site did not end"},
      {"a build under way", false, markerOf("building", fingerprint), 0, std::nullopt, std::nullopt, true,
       "did not end"},
      {"another fingerprint", false, markerOf("complete", "other"), 3, std::nullopt, std::nullopt, true,
       "changed since the last build"},
      {"nothing unsent", false, markerOf("complete", fingerprint), 0, std::nullopt, std::nullopt, false, ""},
      {"unsent files rebuilt", false, markerOf("complete", fingerprint), 2, MsgResult::OK, std::nullopt, true,
       "Files not uploaded were found"},
      {"unsent files kept", false, markerOf("complete", fingerprint), 2, MsgResult::Cancel,
       web::BuildOutcome::Cancelled, false, ""},
  };
  for (const auto& c : cases) {
    web::SiteBuild b = Prepare(c.total);
    if (c.asked) prompts->ExpectMessage(std::to_string(c.staged) + " staged files were never uploaded.", *c.asked);
    EXPECT_EQ(web::ChooseTotalOrIncremental(b, c.marker, c.staged), c.end) << c.what;
    EXPECT_TRUE(prompts->AllAnswered()) << c.what;
    EXPECT_EQ(b.settings.total, c.builtWhole) << c.what;
    if (c.note.empty()) {
      EXPECT_TRUE(b.report.lines.empty()) << c.what << " " << ::testing::PrintToString(b.report.lines);
    } else {
      EXPECT_TRUE(Reported(b, c.note)) << c.what << " " << ::testing::PrintToString(b.report.lines);
    }
  }
}

}  // namespace
}  // namespace web_test

// A digest takes in every piece, however many blocks of text they fill:
// a change at the start, in the middle or at the very end of pieces
// running past many blocks changes it, and the same pieces give it again.
TEST(PageDigestTest, EveryPieceCountsThroughManyBlocks) {
  auto digest = [](int changed) {
    web::PageDigest d("test");
    for (int i = 0; i < 3000; ++i) {
      d.Add(i == changed ? std::string("changed") : "cell " + std::to_string(i));
      d.Add(std::int64_t(i));
      if (i == 1500) d.Add(std::string(100000, i == changed ? 'y' : 'x'));  // a whole page in one piece
    }
    return d.Hex();
  };
  const std::string plain = digest(-1);
  EXPECT_EQ(plain.size(), 40u);
  EXPECT_EQ(digest(-1), plain);
  std::set<std::string> seen = {plain};
  for (const int changed : {0, 1500, 2999}) EXPECT_TRUE(seen.insert(digest(changed)).second) << changed;
}

// The small map's height is the whole part of width x YSize / XSize, never
// rounded up: the picture is cut to it.
TEST(SmallMapHeightTest, TakesTheWholePart) {
  EXPECT_EQ(web::SmallMapHeightOf(200, 3256, 715), 43);  // 43.92
  EXPECT_EQ(web::SmallMapHeightOf(200, 3000, 2000), 133);
  EXPECT_EQ(web::SmallMapHeightOf(200, 400, 300), 150);
  EXPECT_EQ(web::SmallMapHeightOf(200, 1, 1e12), 2147483647);
}

TEST(PicPageNameTest, NamesThePageOfTheSetFromItsFirstFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"L12(2).jpg", "L12.htm"}, {"OBT102-4.jpg", "OBT102-4.htm"}, {"MRK12-3-1.jpg", "MRK12-3-1.htm"},
      {"OBTAb12.jpg", "OBTAb12.htm"}, {"../x.jpg", ""}, {"1*.jpg", ""}, {"", ""}};
  for (const auto& [file, page] : cases) EXPECT_EQ(web::PicPageName(file), page) << file;
}
