/*
 * Each test starts from a reset global state with its own folder tree under a QTemporaryDir, and
 * the program, user, work and picture paths all point into it. SetUp installs grave and
 * lot-comment tables with fixed column numbers, then seeds the structure model with seven blank
 * slots followed by a MAP, CEM, SEC, BLK chain. Tests add lots, burials, comment stamps and
 * pictures, call Prepare for a build that uses the fixture's writers, and may call SendTo to mimic
 * an upload that moves the staged files. TearDown resets state again and clears injected file
 * failures.
 */
#pragma once
// A small cemetery in memory for the web build: a CEM record and lots in
// the structure model, grave and lot comment tables, and its folders (work,
// pictures, program folder with the icons, user data, build folder) in a
// temporary folder of the test's own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTime>
#include <string>
#include <vector>

#include "core/database_state.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "platform/system.h"
#include "platform/clock.h"
#include "web/logic/site_build.h"
#include "web/logic/web_dates.h"

namespace web_test {

namespace pf = platform::files;

inline bool Has(const std::string& bytes, const std::string& text) { return bytes.find(text) != std::string::npos; }

// The build's report holds a line with this text.
inline bool Reported(const web::SiteBuild& b, const std::string& line) {
  for (const std::string& l : b.report.lines)
    if (l.find(line) != std::string::npos) return true;
  return false;
}

// The first header goes into the existing column 2 with no insert, and each later header becomes a
// new text column of width 8 at the end. Every header text goes on row 5. SetUp's column numbers
// 2, 3 and 4 assume the inserted columns land straight after column 2.
inline core::TableGrid& MakeTable(const std::string& name, const std::vector<std::string>& headers) {
  core::TableGrid& g = core::NewTableGrid(name);
  for (size_t i = 0; i < headers.size(); ++i) {
    const int32_t c = i == 0 ? 2 : core::InsertColumn(g, g.Cols(), headers[i], "T", 8);
    g.SetText(5, c, headers[i]);
  }
  // The table is marked saved only after its headers are in, before any test rows are added.
  core::MarkTableSaved(g);
  return g;
}

// The date and time are read as local time, so the seconds value depends on the machine's time
// zone.
inline std::int64_t LocalEpoch(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch();
}

class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    pf::ClearFailures();
    root = pf::FromSystemPath(dir.path().toStdString()).value();
    for (const char* d : {"work", "pics", "program", "program/web", "user", "site"})
      ASSERT_EQ(pf::MakeDir(root + "/" + d), 0);
    // A placeholder file "icon NAME" stands in for each icon the build expects in program/web.
    for (const std::string& icon : web::IconNames())
      ASSERT_EQ(pf::AtomicReplace(root + "/program/web/" + icon, "icon " + icon), 0);
    platform::SetProgramDir(root + "/program");
    platform::SetUserDataDir(root + "/user");
    core::StartUpValues().WorkDir = root + "/work";
    core::StartUpValues().DataBasePath = root + "/Hill.cmf";
    core::DatabaseFile().DataBaseName = "Hill";
    core::Options().PicDir = root + "/pics";
    core::Options().CemeteryName = "Oak Hill";
    core::Options().WebLastUpdate = "06/01/2021 12:00:00";
    core::TablesState& t = core::Tables();
    t.GrvGrid = &MakeTable("grv", {"Last", "Lot", "BurialId"});
    t.GrvCols.Last = 2;
    t.GrvCols.Lot = 3;
    t.GrvCols.BurialId = 4;
    t.LotcomGrid = &MakeTable("lotcom", {"Lot", "Comment", "Update"});
    t.LotcomCols = {2, 3, 4};
    core::StructureModelState& m = core::StructureModel();
    // The seven blank slots make the first added record index 7. AddRecord returns the new index,
    // so MAP is 7, CEM 8, SEC 9 and BLK 10.
    m.StrucTypes.assign(7, "");
    m.StrucIds.assign(7, "");
    m.StrucAttrs.assign(7, "");
    m.StrucRcds.assign(7, core::StrucRcd{});
    const int32_t map = AddRecord("MAP", "1", 0);
    m.CurCem = AddRecord("CEM", "1", map);
    // Only the CEM gets 400 by 300. Every record made by AddRecord is 10 by 10.
    m.StrucRcds[size_t(m.CurCem)].XSize = 400;
    m.StrucRcds[size_t(m.CurCem)].YSize = 300;
    block = AddRecord("BLK", "A", AddRecord("SEC", "1", m.CurCem));
  }
  void TearDown() override {
    pf::ClearFailures();
    core::ResetAllState();
  }

  static int32_t AddRecord(const std::string& type, const std::string& id, int32_t owner) {
    core::StructureModelState& m = core::StructureModel();
    m.StrucTypes.push_back(type);
    m.StrucIds.push_back(id);
    m.StrucAttrs.push_back("");
    core::StrucRcd r;
    r.OwnNo = owner;
    r.XSize = r.YSize = 10;
    m.StrucRcds.push_back(r);
    return int32_t(m.StrucTypes.size()) - 1;
  }
  // Every lot is owned by the single block made in SetUp.
  int32_t AddLot(const std::string& id) const { return AddRecord("LOT", id, block); }
  // A lot comment row with this update stamp.
  static void Stamp(const std::string& lot, const std::string& update) {
    core::TableGrid& g = *core::Tables().LotcomGrid;
    // The new row becomes the last row, and the writes below fill lot (column 2) and update
    // (column 4), matching LotcomCols.
    core::InsertRow(g, g.Rows() - 1, "D");
    g.SetText(g.Rows() - 1, 2, lot);
    g.SetText(g.Rows() - 1, 4, update);
  }
  // A burial of the lot with this burial id, on the lot's burial list.
  static void AddBurial(int32_t lotRow, const std::string& burialId) {
    core::TableGrid& g = *core::Tables().GrvGrid;
    core::InsertRow(g, g.Rows() - 1, "D");
    const int32_t row = g.Rows() - 1;
    g.SetText(row, 4, burialId);
    core::StructureModelState& m = core::StructureModel();
    // Burials form a linked list through BurialNodes: the new node points at the lot's old head,
    // then becomes the head, so the newest burial is first. For example, two burials give nodes 0
    // and 1, FirstBurial is 1, and node 1 links to node 0.
    m.BurialNodes.push_back({row, m.StrucRcds[size_t(lotRow)].FirstBurial});
    m.StrucRcds[size_t(lotRow)].FirstBurial = int32_t(m.BurialNodes.size()) - 1;
  }
  void Picture(const std::string& name, std::int64_t epochSeconds, const std::string& bytes = "picture") {
    const std::string path = root + "/pics/" + name;
    ASSERT_EQ(pf::AtomicReplace(path, bytes), 0);
    // Both the access and modification times are set to epochSeconds, so a picture's age comes
    // from the argument and not from when it was written.
    const struct timespec times[2] = {{epochSeconds, 0}, {epochSeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, pf::SystemPath(path).c_str(), times, 0), 0);
  }
  web::SiteBuild Prepare(bool total = true) {
    web::BuildSettings s;
    s.total = total;
    web::SiteBuild b = web::PrepareBuild(s, root + "/site");
    b.writers = writers;
    return b;
  }
  std::string Site() const { return root + "/site/hill-cem"; }
  // What an upload that sends everything does: each staged file moved to
  // the server folder (in the same folders), the mark moved to the clock's now.
  void SendTo(const std::string& server) const {
    // The empty string stands for the site folder itself; the other four are its subfolders, each
    // created on the server side if missing.
    for (const char* folder : {"", "/pics", "/dsppics", "/lots", "/misc"}) {
      std::vector<std::string> names;
      ASSERT_EQ(pf::ListDir(Site() + folder, names), 0);
      if (!pf::IsDirectory(server + folder)) {
        ASSERT_EQ(pf::MakeDir(server + folder), 0);
      }
      for (const std::string& name : names) {
        const std::string to = server + folder + "/" + name;
        // A file already at the destination is deleted first, so the move replaces it.
        if (pf::IsFile(to)) {
          ASSERT_EQ(pf::DeleteFile(to), 0);
        }
        ASSERT_EQ(pf::MoveFile(Site() + folder + "/" + name, to), 0);
      }
    }
    // The last-update mark becomes the platform clock's current time, as a complete upload would
    // set it.
    core::Options().WebLastUpdate = web::StampText(platform::GetClock().Now());
  }
  static std::string Read(const std::string& path) {
    std::string bytes;
    (void)pf::ReadAll(path, bytes);
    return bytes;
  }

  QTemporaryDir dir;
  std::string root;
  int32_t block = 0;
  // The page writers the builds of Prepare take: none unless a test chooses.
  web::PageWriters writers;
  platform::ScriptedPromptsScope prompts;
};

}  // namespace web_test
