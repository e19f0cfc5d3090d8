#include "web/logic/name_pages.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "core/options_state.h"
#include "core/selecttable_state.h"
#include "platform/clock.h"
#include "platform/collation.h"
#include "platform/text.h"
#include "site_fixture.h"
#include "support/site_check.h"
#include "support/test_paths.h"
#include "web/logic/home_page.h"
#include "web/logic/web_dates.h"

namespace web_test {
namespace {

size_t Occurrences(const std::string& bytes, const std::string& text) {
  size_t n = 0;
  for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
  return n;
}

// A grave table with the columns the name pages publish (and a Phone that
// they must not), shown in the select table as the web window leaves it.
class NamesTest : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    MakeGraves();
    // The program folder's home page template and help texts.
    for (const QString& name : QDir(QString::fromStdString(testsupport::ShareDir() + "/web")).entryList({"*.txt"}))
      ASSERT_TRUE(QFile::copy(QString::fromStdString(testsupport::ShareDir() + "/web/") + name,
                              QString::fromStdString(root + "/program/web/") + name));
  }
  static void MakeGraves() {
    core::TablesState& t = core::Tables();
    t.GrvGrid = &MakeTable("grv", {"Typ", "First", "Last", "Lot", "Grave", "BurialId", "Phone", "Memo", "Fun"});
    t.GrvCols = core::GrvColumns();
    t.GrvCols.Typ = 2;
    t.GrvCols.First = 3;
    t.GrvCols.Last = 4;
    t.GrvCols.Lot = 5;
    t.GrvCols.Grave = 6;
    t.GrvCols.BurialId = 7;
    t.GrvCols.Phone = 8;
    t.GrvCols.Memo = 9;
    t.GrvCols.Fun = 10;
  }

  static int32_t Row(const std::string& last, const std::string& first, const std::string& lot = "7",
                     const std::string& burialId = "", const std::string& typ = "B") {
    core::TableGrid& g = *core::Tables().GrvGrid;
    core::InsertRow(g, g.Rows() - 1, "D");
    const int32_t row = g.Rows() - 1;
    const std::string cells[] = {typ, first, last, lot, "1", burialId, "555-0100"};
    for (int32_t c = 0; c < 7; ++c) g.SetText(row, 2 + c, cells[c]);
    return row;
  }
  // The select table: a copy of the grave table, type, memo and funeral
  // director columns hidden; rows given are hidden too.
  static core::TableGrid& Show(const std::set<int32_t>& hidden = {}) {
    core::TableGrid& r = core::SelectTable().ReportGrid;
    r = *core::Tables().GrvGrid;
    for (int32_t c = 2; c < r.Cols(); ++c) r.ColWidth(c) = c == 2 || c == 9 || c == 10 ? 0 : 1200;
    for (int32_t row : hidden) r.RowHeight(row) = 0;
    return r;
  }
  static web::NameList Partition(int32_t pageSize = 100) {
    const core::TableGrid& r = core::SelectTable().ReportGrid;
    const core::GrvColumns& c = core::Tables().GrvCols;
    web::NameList list = web::TakeNameList(r, c, web::PublishedColumns(r, c, false, false));
    web::PartitionNamePages(list, pageSize);
    return list;
  }
  web::SiteBuild Build(bool memo = false, bool homePage = false) {
    writers = web::AllPageWriters();
    web::BuildSettings s;
    s.memo = memo;
    s.homePage = homePage;
    web::SiteBuild b = web::PrepareBuild(s, root + "/site");
    b.writers = writers;
    EXPECT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
    return b;
  }
};

std::string Pages(const web::NameList& list) {
  std::string s;
  for (size_t k = 0; k < list.pages.size(); ++k) {
    const web::NamePage& p = list.pages[k];
    s += web::NamePageFile(list, k) + " " + p.letters.firstLetter + "-" + p.letters.lastLetter + " " +
         std::to_string(p.count) + ";";
  }
  return s;
}

TEST_F(NamesTest, PartitionTakesAPageSizeThenGrowsToTheNextLetter) {
  const struct {
    std::vector<std::pair<std::string, int>> names;  // last name, how many
    const char* pages;
  } cases[] = {
      {{{"Smith", 250}}, "index.htm A-Z 250;"},
      {{{"Adams", 120}, {"Brown", 30}, {"Cole", 90}}, "index.htm A-A 120;names-b.htm B-Z 120;"},
      {{{"Adams", 100}, {"Dole", 5}}, "index.htm A-C 100;names-d.htm D-Z 5;"},
      // A digit or a blank files under A, a character after Z under Z, an
      // accented letter under its base letter.
      {{{"1st", 60}, {" Lee", 60}, {"\xC9mile", 3}, {"Bo", 1}}, "index.htm A-A 120;names-b.htm B-Z 4;"},
      {{{"Adams", 100}, {"\xC9luard", 2}, {"\x80uro", 1}}, "index.htm A-D 100;names-e.htm E-Z 3;"},
      {{}, "index.htm A-Z 0;"},
  };
  for (const auto& c : cases) {
    MakeGraves();
    for (const auto& [last, n] : c.names)
      for (int i = 0; i < n; ++i) Row(last, "F" + std::to_string(i));
    Show();
    EXPECT_EQ(Pages(Partition()), c.pages) << c.pages;
  }
}

TEST_F(NamesTest, ATableSortedByLotStillGivesDistinctPagesWithEveryNameOnce) {
  // S, B, S, A, C over and over, as a select table sorted by lot holds them.
  const char* lasts[] = {"Stone", "Bell", "Shaw", "Ames", "Cole"};
  for (int i = 0; i < 300; ++i) Row(lasts[i % 5], "F" + std::to_string(i), std::to_string(i / 5));
  Show({Row("Hidden", "Hid")});
  const web::NameList list = Partition();
  EXPECT_EQ(Pages(list), "index.htm A-B 120;names-c.htm C-Z 180;");
  std::set<std::string> files;
  std::map<int32_t, int> seen;
  for (size_t k = 0; k < list.pages.size(); ++k) {
    files.insert(web::NamePageFile(list, k));
    for (int32_t i = 0; i < list.pages[k].count; ++i) {
      const web::NameEntry& e = list.entries[size_t(list.pages[k].first + i)];
      ++seen[e.row];
      EXPECT_LE(list.pages[k].letters.firstLetter[0], e.letter);
      EXPECT_GE(list.pages[k].letters.lastLetter[0], e.letter);
    }
  }
  EXPECT_EQ(files.size(), list.pages.size());
  EXPECT_EQ(seen.size(), 300u);
  for (const auto& [row, n] : seen) EXPECT_EQ(n, 1) << row;
  // Case does not split a name: "de Vries" files under D, after "Dale".
  MakeGraves();
  Row("de Vries", "Ann");
  Row("Dale", "Bo");
  Row("van Dyke", "Cy");
  Show();
  const web::NameList mixed = Partition(1);
  EXPECT_EQ(Pages(mixed), "index.htm A-U 2;names-v.htm V-Z 1;");
  EXPECT_EQ(mixed.entries[0].key, "DALE");
  EXPECT_EQ(mixed.entries[1].key, "DE VRIES");
}

// The list is sorted by numbers standing for the names: it must come out as
// the plain order of letter, last name and first name (upper-cased and
// trimmed, bytes unsigned) and row, for names alike in their first bytes,
// names that begin others, letters past ASCII, blanks, case and empty names.
TEST_F(NamesTest, TheListKeepsTheOrderOfTheNamesThemselves) {
  const std::pair<const char*, const char*> names[] = {
      {"Vanderbilt-Smithe", "Ann"}, {"Vanderbilt-Smith", "Ann"}, {"Vanderbilt", "Ann"}, {"VANDERBILT", "ann"},
      {"vanderbilt ", " Bob"},      {"Vanderbilt", "Ann"},       {"Vanderbilt", ""},    {"Vanderbilt", "ANNE"},
      {"\xC9mile", "Zoe"},          {"\xE9mile", "Al"},          {"Emile", "Al"},       {"", "Nobody"},
      {"1st", "Al"},                {" Lee", "Al"},               {"Lee", "Al"},         {"\xFFve", "Al"},
      {"Aaaaaaaa\xE9", "Al"},       {"Aaaaaaaa", "Al"},           {"Aaaaaaaaa", "Al"},   {"Zed", "\xE0"},
      {"Zed", "A"},                 {"Zed", "a "},                {"Zed", "Aa"},         {"Vanderbilt", "Ann"},
      {"Zed", "Alexandrine"},       {"Zed", "Alexandrina"},       {"Zed", "Alexandr"},   {"Zed", "Alexandra\xE9"},
      {"Zedekiah", "Al"},           {"Zedekia", "Al"},            {"Zedekiah", "Al"},    {"Zed\xE9kiah", "Al"},
  };
  std::vector<int32_t> rows;
  for (const auto& [last, first] : names) rows.push_back(Row(last, first));
  Show();
  const web::NameList list = Partition();
  auto key = [](const std::string& s) { return platform::UpperCase(platform::Trim(s)); };
  // Each name by its form without accents, then by itself.
  std::vector<std::tuple<char, std::string, std::string, std::string, std::string, int32_t>> expected;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string last = key(names[i].first), first = key(names[i].second);
    expected.emplace_back(platform::NameLetter(names[i].first), platform::NameSortForm(last), last, platform::NameSortForm(first),
                          first, rows[i]);
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(list.entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(list.entries[i].row, std::get<5>(expected[i])) << i;
    EXPECT_EQ(list.entries[i].key, std::get<2>(expected[i])) << i;
  }
}

// A name whose first letter carries an accent, or is a ligature, files
// under its base letter and sorts among the names of that letter, not
// after Z; the same name without its accent stands just before it.
TEST_F(NamesTest, AccentedNamesSortUnderTheirBaseLetter) {
  const char* lasts[] = {"Zeller",  "\xC9luard",         "Evans", "\xD8lsen", "Owen", "\xC5ngstr\xF6m", "Adams",
                         "\xC6sir", "Eluard",            "Olsen", "Aesir",    "Edwards", "\x8Aimek", "Sz\xE9kely",
                         "Smith",   "\xE9luard",         "Baker", "\xDE\xF3r", "Todd"};
  for (const char* last : lasts) Row(last, "Al");
  Show();
  const web::NameList list = Partition(1);
  std::string order;
  for (const web::NameEntry& e : list.entries) order += std::string(1, e.letter) + ":" + e.key + " ";
  EXPECT_EQ(order,
            "A:ADAMS A:AESIR A:\xC6SIR A:\xC5NGSTR\xD6M B:BAKER E:EDWARDS E:ELUARD E:\xC9LUARD E:\xC9LUARD E:EVANS "
            "O:OLSEN O:\xD8LSEN O:OWEN S:\x8AIMEK S:SMITH S:SZ\xC9KELY T:\xDE\xD3R T:TODD Z:ZELLER ")
      << order;
  // The letter menu and the page files follow the base letters.
  EXPECT_EQ(Pages(list),
            "index.htm A-A 4;names-b.htm B-D 1;names-e.htm E-N 5;names-o.htm O-R 3;names-s.htm S-S 3;"
            "names-t.htm T-Y 2;names-z.htm Z-Z 1;");
  const struct {
    const char* name;
    char letter;
  } letters[] = {{"\xE9mile", 'E'}, {"\xC6sir", 'A'}, {"\xDF" "a", 'S'}, {"\x9Cuvre", 'O'}, {"\xFFves", 'Y'},
                 {"\x80uro", 'Z'}, {"\xD7x", 'Z'},   {"", 'A'},        {"9", 'A'}};
  for (const auto& l : letters) EXPECT_EQ(platform::NameLetter(l.name), l.letter) << l.name;
}

// Birth, death and burial date share their last header line: each title
// takes all the column's header lines.
TEST_F(NamesTest, ColumnTitlesTakeEveryHeaderLine) {
  core::TableGrid& g = *core::Tables().GrvGrid;
  g.SetText(4, 6, "Burial");  // the Grave column stands in for a date column
  g.SetText(5, 6, "Date");
  g.SetText(3, 7, " Burial ");
  g.SetText(4, 7, "");
  g.SetText(5, 7, "Id");
  Row("Osgood", "Harold", "7", "1");
  Show();
  web::NameList list = Partition();
  EXPECT_EQ(list.titles, (std::vector<std::string>{"First", "Last", "Lot", "Burial Date", "Burial Id"}));
  Build();
  const std::string index = Read(Site() + "/index.htm");
  EXPECT_TRUE(Has(index, "<td><p><b>Burial Date</b></p></td>")) << index;
}

TEST_F(NamesTest, RowsLinkLotsAndPicturesAndPublishOnlyTheListedColumns) {
  const int32_t lot7 = AddLot("7");
  AddLot("A05");
  Picture("OBTAb12.jpg", LocalEpoch(2021, 1, 1, 0, 0, 0));
  Picture("OBT1x.jpg", LocalEpoch(2021, 1, 1, 0, 0, 0));
  for (int i = 1; i <= 10; ++i) Picture("OBT99(" + std::to_string(i) + ").jpg", LocalEpoch(2021, 1, 1, 0, 0, 0));
  (void)lot7;
  const int32_t first = Row("Osgood", "Harold", "7", "Ab12");
  Row("Osgood", "June", "a5", "1*");
  Row("Price", "Al", "Z9", "1x");  // a lot the map does not hold
  Row("Quinn", "Bo", "7", "99");
  Row("Reed", "Cy", "7", "", "O");  // an owner row
  core::TableGrid& shown = Show();
  shown.SetText(first, 9, "memo <b>");
  web::SiteBuild b = Build(/*memo=*/true);
  const std::string index = Read(Site() + "/index.htm");
  EXPECT_TRUE(Has(index, "<a href=\"dsppics/OBTAb12.htm\">Ab12</a>"));
  EXPECT_TRUE(Has(index, "<a href=\"lots/" + web::LotPageName("A05") + "\">a5</a>"));
  EXPECT_TRUE(Has(index, "<a href=\"lots/" + web::LotPageName("7") + "\">7</a>"));
  EXPECT_TRUE(Has(index, "<td><p>1*</p></td>"));    // no picture name, no link
  EXPECT_TRUE(Has(index, "<td><p>Z9</p></td>"));    // no such lot: plain text
  EXPECT_TRUE(Has(index, "<td><p>1x</p></td>"));    // its lot is not on the map
  EXPECT_TRUE(Has(index, "<td><p>memo &lt;b&gt;</p></td>"));
  EXPECT_FALSE(Has(index, "555-0100"));             // the phone is shown in the table, never published
  EXPECT_FALSE(Has(index, "Reed"));
  EXPECT_EQ(Occurrences(index, "<a name="), 3u);     // Osgood once, Price, Quinn
  EXPECT_TRUE(Has(index, "<td><p><a name=\"a" + std::to_string(first) + "\">Osgood</a></p></td>"));
  EXPECT_TRUE(Has(index, "<td><p><b>Memo</b></p></td>"));
  EXPECT_FALSE(Has(index, "<b>Fun</b>"));
  EXPECT_TRUE(Reported(b, "Picture collection count > 9 for OBT99"));
  const std::string all = Read(Site() + "/names-all.htm");
  EXPECT_TRUE(Has(all, "<a href=\"index.htm#a" + std::to_string(first) + "\"> <br /><big>Osgood</big> </a>, Harold, June"));
  EXPECT_EQ(b.nameFileCount, 2);
}

TEST_F(NamesTest, ALotOutsideTheRangeLinksTheNoticePage) {
  AddLot("A05");
  AddLot("B01");
  Picture("OBT7.jpg", LocalEpoch(2021, 1, 1, 0, 0, 0));
  Row("Ames", "Al", "A5", "");
  Row("Bell", "Bo", "B01", "7");
  Show();
  writers = web::AllPageWriters();
  web::BuildSettings s;
  s.firstLot = "A01";
  s.lastLot = "A20";
  web::SiteBuild b = web::PrepareBuild(s, root + "/site");
  b.writers = writers;
  ASSERT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
  const std::string index = Read(Site() + "/index.htm");
  EXPECT_TRUE(Has(index, "<a href=\"lots/" + web::LotPageName("A05") + "\">A5</a>"));  // by the id found
  EXPECT_TRUE(Has(index, "<a href=\"warn.htm\">B01</a>"));
  EXPECT_TRUE(Has(index, "<a href=\"warn.htm\">7</a>"));
}

TEST_F(NamesTest, TheSiteServedAsAVisitorSeesIt) {
  SKIP_WITHOUT_SITE_CHECK();
  AddLot("7");
  AddLot("A05");
  ASSERT_EQ(pf::AtomicReplace(root + "/work/Hill.jpg", "background"), 0);
  Picture("OBTAb12.jpg", LocalEpoch(2021, 1, 1, 0, 0, 0));
  std::set<int32_t> hidden;
  // 102 shown names of A and B fill the first page; the second starts at D.
  const char* lasts[] = {"Adams", "Brown", "Evans", "Young"};
  for (int i = 0; i < 150; ++i) {
    const int32_t row = Row(lasts[i % 2 + (i < 110 ? 0 : 2)], "F" + std::to_string(i), i % 2 ? "7" : "a5");
    if (i % 15 == 0) hidden.insert(row);
  }
  Row("de Vries", "Ann", "7", "Ab12");
  Row("van Dyke", "Cy", "7", "1*");
  const int32_t hara = Row("O'Hara & <Sons>", "Zo\xEB \x80", "7");
  core::TableGrid& shown = Show(hidden);
  shown.SetText(hara, 9, "<script>x</script>");
  web::SiteBuild b = Build(/*memo=*/true, /*homePage=*/true);
  ASSERT_EQ(b.report.errors, 0);

  test_support::SiteCheckOptions o;
  // Every writer is in place: nothing may be missing.
  o.textOf = {"hill-cem/names-d.htm", "hill-hpg/index.htm"};
  const test_support::SiteCheckResult r = test_support::CheckSite(root + "/site", o);
  ASSERT_TRUE(r.Ran()) << r.notRun;
  EXPECT_EQ(r.Faults(), "");
  // Name pages, names-all, five help pages, contact page, home page (the
  // lot, picture, index, notice and map pages besides).
  const auto nameKind = [](const test_support::CheckedPage& p) {
    for (const char* other : {"hill-cem/lots/", "hill-cem/dsppics/", "hill-cem/lotidx.htm", "hill-cem/warn.htm",
                              "hill-cem/cemmap.htm"})
      if (p.page.rfind(other, 0) == 0) return false;
    return true;
  };
  EXPECT_EQ(std::count_if(r.pages.begin(), r.pages.end(), nameKind), 2 + 1 + 5 + 1 + 1);
  for (const test_support::CheckedPage& p : r.pages) EXPECT_EQ(p.scripts, 0) << p.page;
  const test_support::CheckedPage* d = r.Page("hill-cem/names-d.htm");
  ASSERT_TRUE(d);
  EXPECT_TRUE(Has(d->text, "O'Hara & <Sons>"));
  EXPECT_TRUE(Has(d->text, "<script>x</script>"));
  EXPECT_TRUE(Has(d->text, "Zo\xC3\xAB \xE2\x82\xAC"));  // as UTF-8: the page is read as windows-1252
  EXPECT_TRUE(Has(d->text, "de Vries"));
  EXPECT_TRUE(Has(d->text, "van Dyke"));
  const test_support::CheckedPage* home = r.Page("hill-hpg/index.htm");
  ASSERT_TRUE(home);
  EXPECT_TRUE(Has(home->text, "OAK HILL CEMETERY"));
  // Every shown name once across the name pages; the hidden ones nowhere.
  std::string names;
  for (const char* page : {"index.htm", "names-d.htm"}) names += Read(Site() + "/" + page);
  for (int32_t row = core::kFirstRecordRow; row < shown.Rows(); ++row) {
    const std::string cell = "<td><p>" + shown.Text(row, 3) + "</p></td>";
    if (shown.Text(row, 2) == "B" && shown.Text(row, 3)[0] == 'F') {
      EXPECT_EQ(Occurrences(names, cell), hidden.count(row) ? 0u : 1u) << row;
    }
  }
}

}  // namespace
}  // namespace web_test

namespace web_test {
namespace {

// Builds after changes, each sent before the next as an upload sends: every
// staged file moved to the server folder, the mark moved to the upload's
// end. The name pages hold one name each.
class ChangedNamesTest : public NamesTest {
 protected:
  void SetUp() override {
    NamesTest::SetUp();
    clock = new platform::FixedClock(platform::LocalTime{2031, 5, 6, 7, 8, 9, 0});
    oldClock = platform::SetClock(std::unique_ptr<platform::Clock>(clock));
    AddLot("7");
    for (const char* last : {"Adams", "Baker", "Clark", "Dale"}) rows.push_back(Row(last, "Ann"));
    Show();
    server = root + "/server";
    ASSERT_EQ(pf::MakeDir(server), 0);
  }
  void TearDown() override {
    platform::SetClock(std::move(oldClock));
    NamesTest::TearDown();
  }
  // The names of the pages the build staged.
  std::set<std::string> Staged(bool total, bool memo = false, const std::string& pub = "/site") {
    clock->AdvanceSeconds(1);
    writers = web::PageWriters();
    writers.namePages = web::WriteNamePages;
    web::BuildSettings s;
    s.total = total;
    s.memo = memo;
    web::SiteBuild b = web::PrepareBuild(s, root + pub);
    b.writers = writers;
    b.namePageSize = 1;
    EXPECT_EQ(web::BuildWebSite(b), web::BuildOutcome::Done);
    EXPECT_EQ(b.report.errors, 0);
    EXPECT_EQ(b.settings.total, total);
    std::vector<std::string> names;
    EXPECT_EQ(pf::ListDir(b.paths.rootDir, names), 0);
    return {names.begin(), names.end()};
  }
  void Send() {
    clock->AdvanceSeconds(1);
    SendTo(server);
  }
  static void Rename(int32_t row, const std::string& first) {
    core::SelectTable().ReportGrid.SetText(row, core::Tables().GrvCols.First, first);
  }
  platform::FixedClock* clock = nullptr;
  std::unique_ptr<platform::Clock> oldClock;
  std::vector<int32_t> rows;
  std::string server;
};

using Names = std::set<std::string>;

TEST_F(ChangedNamesTest, AnIncrementalBuildStagesOnlyThePagesWhoseMakingsChanged) {
  const Names all = {"index.htm", "names-b.htm", "names-c.htm", "names-d.htm", "names-all.htm"};
  EXPECT_EQ(Staged(true), all);
  Send();
  // Nothing changed: nothing staged.
  EXPECT_EQ(Staged(false), Names{});
  // A first name: its page and the list of all names.
  Rename(rows[1], "Bea");
  EXPECT_EQ(Staged(false), (Names{"names-b.htm", "names-all.htm"}));
  Send();
  EXPECT_EQ(Staged(false), Names{});
  // A setting: the memo column is on every name page, not on the list.
  EXPECT_EQ(Staged(false, /*memo=*/true), (Names{"index.htm", "names-b.htm", "names-c.htm", "names-d.htm"}));
  Send();
  // A page staged, then deleted by hand instead of sent: the mark stays,
  // and the next build makes it again, with the list staged beside it.
  Rename(rows[2], "Cid");
  EXPECT_EQ(Staged(false, true), (Names{"names-c.htm", "names-all.htm"}));
  ASSERT_EQ(pf::DeleteFile(Site() + "/names-c.htm"), 0);
  ASSERT_EQ(pf::DeleteFile(Site() + "/names-all.htm"), 0);
  EXPECT_EQ(Staged(false, true), (Names{"names-c.htm", "names-all.htm"}));
  Send();
  // A total build stages every page, and what the server got through the
  // incremental ones is what it stages.
  ASSERT_EQ(pf::MakeDir(root + "/whole"), 0);
  EXPECT_EQ(Staged(true, true, "/whole"), all);
  for (const std::string& name : all) EXPECT_EQ(Read(server + "/" + name), Read(root + "/whole/hill-cem/" + name)) << name;
}

// The record counts only beside the marker of the build that wrote it: a
// record changed or lost, or a last build the mark does not follow, makes
// every page again.
TEST_F(ChangedNamesTest, ARecordNotTheLastBuildsMakesEveryPageAgain) {
  const Names all = {"index.htm", "names-b.htm", "names-c.htm", "names-d.htm", "names-all.htm"};
  EXPECT_EQ(Staged(true), all);
  Send();
  const std::string record = Site() + "/" + web::kPageRecordName;
  std::string bytes = Read(record);
  ASSERT_FALSE(bytes.empty());
  bytes[0] = bytes[0] == '0' ? '1' : '0';
  ASSERT_EQ(pf::AtomicReplace(record, bytes), 0);
  EXPECT_EQ(Staged(false), all);
  Send();
  ASSERT_EQ(pf::DeleteFile(record), 0);
  EXPECT_EQ(Staged(false), all);
  Send();
  EXPECT_EQ(Staged(false), Names{});
  // The mark set back before the last build: nothing it staged is taken as sent.
  core::Options().WebLastUpdate = "01/01/2000 00:00:00";
  EXPECT_EQ(Staged(false), all);
}

TEST_F(NamesTest, ASelectTableOfAnotherTableListsNobodyButKeepsTheNameListLinksWhole) {
  AddLot("7");
  Row("Ames", "Al");
  core::TableGrid& shown = Show();
  shown.SetText(0, 0, shown.Text(0, 0).str().substr(0, 6) + "owners");
  ASSERT_EQ(core::GetTableName(shown), "owners");
  web::SiteBuild b = Build();
  EXPECT_TRUE(Reported(b, "The select table does not show the grave table: the name pages list nobody."));
  const std::string index = Read(Site() + "/index.htm");
  EXPECT_TRUE(Has(index, "</tr></table> "));
  EXPECT_FALSE(Has(index, "Ames"));
  EXPECT_TRUE(pf::IsFile(Site() + "/names-all.htm"));
}

}  // namespace
}  // namespace web_test
