// The sample cemetery as the build packs it into the program folder: it
// unpacks, carries every file of sample/ in the database's own text form,
// and its records, markers and pictures name only what its map has.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/packfile.h"
#include "core/state_reset.h"
#include "platform/files.h"
#include "platform/text.h"
#include "core/sample_fixture.h"
#include "sample_text.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
namespace pf = platform::files;

namespace {

using core_test::kSampleCmf;
const std::string kSampleSource = PLOTWARD_SAMPLE_DIR;

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

std::vector<std::string> SourceNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kSampleSource + "/" + folder))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    work = test_support::MakeTempFolder("sample-test");
    ASSERT_FALSE(work.empty());
    const core::UnpackResult r = core::UnpackFile(kSampleCmf, work, "sample");
    ASSERT_TRUE(r.ok()) << kSampleCmf << ": " << r.reason;
    ASSERT_EQ(r.revision, core::kPackRevision);
    names.insert(r.names.begin(), r.names.end());
  }
  void TearDown() override {
    test_support::RemoveFolder(work);
    core::ResetAllState();
  }
  std::string Unpacked(const std::string& name) const {
    std::string s;
    EXPECT_EQ(pf::ReadAll(work + "/" + platform::UpperCase(name), s), 0) << name;
    return s;
  }
  // The lines of an unpacked text file, each of which must end in CR LF.
  std::vector<std::string> Lines(const std::string& name) const {
    std::vector<std::string> lines;
    std::string s = Unpacked(name);
    for (size_t at = 0; at < s.size();) {
      size_t end = s.find("\r\n", at);
      if (end == std::string::npos) {
        ADD_FAILURE() << name << " has a line without CR LF at its end";
        break;
      }
      lines.push_back(s.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  std::vector<std::vector<std::string>> Rows(const std::string& table) const {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& l : Lines(table + ".txt")) {
      rows.push_back(Split(l, ','));
      for (std::string& v : rows.back()) v = platform::Trim(v);
    }
    return rows;
  }

  std::string work;
  std::set<std::string> names;  // as unpacked: upper case
};

TEST_F(SampleTest, CarriesEveryFileOfTheSampleInTheDatabaseTextForm) {
  // The source files are UTF-8 with LF line ends; the database holds code
  // page 1252 with CR LF, byte for byte what the program's own save writes.
  // The packed struc.txt is the compiler's: the one in the source tree is
  // what compiling map.txt must give.
  for (const char* folder : {"tables", "markers"}) {
    for (const std::string& name : SourceNames(folder)) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(names.count(platform::UpperCase(name)));
      std::string source, reason;
      ASSERT_EQ(pf::ReadAll(kSampleSource + "/" + folder + "/" + name, source), 0);
      const std::optional<std::string> cp = sample_text::SourceToCp1252(source, reason);
      ASSERT_TRUE(cp) << reason;
      EXPECT_EQ(Unpacked(name), sample_text::DatabaseText(sample_text::SplitLines(*cp)));
    }
  }
  for (const char* t : {"grv", "map", "config", "struc", "owners", "lotcom", "log"})
    for (const char* ext : {".TXT", ".ATT"})
      EXPECT_TRUE(names.count(platform::UpperCase(t) + ext)) << t << ext;

  // The background picture, the PIK picture and the eight pictures that travel
  // with the database named sample, each a whole JPEG file.
  std::vector<std::string> pictures = core::SamplePictures();
  pictures.push_back("sample.jpg");
  pictures.push_back("wchpik1.jpg");
  for (const std::string& pic : pictures) {
    SCOPED_TRACE(pic);
    ASSERT_TRUE(names.count(platform::UpperCase(pic)));
    const std::string jpeg = Unpacked(pic);
    ASSERT_GT(jpeg.size(), 1000u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
  }
}

TEST_F(SampleTest, EveryRecordHasOneValuePerColumnOfItsAttributeFile) {
  for (const char* t : {"grv", "map", "config", "struc", "owners", "lotcom", "log"}) {
    SCOPED_TRACE(t);
    const std::vector<std::string> att = Lines(std::string(t) + ".att");
    ASSERT_FALSE(att.empty());
    for (size_t i = 0; i < att.size(); ++i) {
      const std::vector<std::string> f = Split(att[i], ',');
      ASSERT_EQ(f.size(), 4u) << att[i];
      EXPECT_EQ(f[0], std::to_string(i + 1));
      EXPECT_EQ(f[3], " " + platform::Trim(f[3]) + " ")
          << "the width is written with a blank either side";
    }
    for (const std::string& line : Lines(std::string(t) + ".txt")) {
      EXPECT_EQ(Split(line, ',').size(), att.size()) << line;
      EXPECT_EQ(line.find('_'), std::string::npos)
          << "a \"_\" would read back as a comma: " << line;
    }
  }
}

// The struc table the build compiled from map.txt: its links must make one
// tree, and the records, markers and pictures of the sample may only name
// lots, graves and blocks it holds.
TEST_F(SampleTest, RecordsMarkersAndPicturesNameWhatTheMapHolds) {
  enum { Rcdno, Type, Id, Attr, OwnerTyp, OwnId, X, Y, W, H, FirstMbr, NextSib, OwnNo };
  const auto struc = Rows("struc");
  ASSERT_GT(struc.size(), 2u);
  auto row = [&](int r) -> const std::vector<std::string>& { return struc.at(size_t(r - 7)); };
  auto link = [](const std::string& cell) { return cell.empty() ? 0 : std::stoi(cell); };
  auto find = [&](const std::string& type, const std::string& id) {
    for (size_t i = 0; i < struc.size(); ++i)
      if (struc[i][Type] == type && struc[i][Id] == id) return int(i) + 7;
    return 0;
  };
  const int last = int(struc.size()) + 6;
  ASSERT_EQ(row(7)[Type], "MAP");
  ASSERT_EQ(row(8)[Type], "HDR");

  // Every member chain holds exactly the rows that name its owner.
  std::map<int, int> chained;  // member row -> owner whose chain holds it
  for (int r = 7; r <= last; ++r) {
    SCOPED_TRACE("struc row " + std::to_string(r));
    ASSERT_EQ(row(r).size(), 13u);
    EXPECT_EQ(link(row(r)[Rcdno]), r);
    const std::string& type = row(r)[Type];
    if (type == "LOT") {
      const int lty = link(row(r)[FirstMbr]);
      ASSERT_TRUE(lty >= 7 && lty <= last);
      EXPECT_EQ(row(lty)[Type], "LTY");
      continue;
    }
    int steps = 0;
    for (int m = link(row(r)[FirstMbr]); m; m = link(row(m)[NextSib])) {
      ASSERT_TRUE(m > r && m <= last) << "member row " << m;
      ASSERT_LT(++steps, 1000);
      EXPECT_TRUE(chained.emplace(m, r).second) << "row " << m << " is in two chains";
      EXPECT_EQ(link(row(m)[OwnNo]), r);
      EXPECT_EQ(row(m)[OwnerTyp], type);
      EXPECT_EQ(row(m)[OwnId], row(r)[Id]);
    }
    if (type == "LTY") {
      EXPECT_EQ(row(link(row(r)[FirstMbr]))[Type], "GRV");
    }
  }
  for (int r = 9; r <= last; ++r)
    if (row(r)[Type] != "LTY") {
      EXPECT_TRUE(chained.count(r)) << "row " << r << " hangs in no chain";
    }

  // The grave ids of a lot, from its lot type's attribute (/1--/2--/.../).
  auto graves = [&](const std::string& lot) {
    std::set<std::string> ids;
    const int r = find("LOT", lot);
    if (!r) return ids;
    for (const std::string& g : Split(row(link(row(r)[FirstMbr]))[Attr], '/')) {
      std::string id = g.substr(0, g.find('-'));
      if (!id.empty()) ids.insert(id);
    }
    return ids;
  };

  // Grave rows: a lot of the map; a single grave of that lot for burials and
  // reservations; unique burial ids.
  const std::vector<std::string> grvAtt = Lines("grv.att");
  auto col = [&](const std::string& title) {
    for (size_t i = 0; i < grvAtt.size(); ++i)
      if (Split(Split(grvAtt[i], ',')[1], '/').back() == title) return i;
    ADD_FAILURE() << "grv has no column " << title;
    return size_t(0);
  };
  const size_t lotCol = col("Lot"), graveCol = col("Grave"), typCol = col("Typ"), idCol = col("Id");
  std::set<std::string> burialIds;
  for (const auto& g : Rows("grv")) {
    SCOPED_TRACE(g[col("First")] + " " + g[col("Last")] + " lot " + g[lotCol]);
    ASSERT_TRUE(find("LOT", g[lotCol]));
    const std::string& typ = g[typCol];
    ASSERT_TRUE(typ == "B" || typ == "O" || typ == "R" || typ == "C") << typ;
    if (typ == "B" || typ == "R") {
      EXPECT_TRUE(graves(g[lotCol]).count(g[graveCol]));
    }
    if (!g[idCol].empty()) {
      EXPECT_TRUE(burialIds.insert(g[idCol]).second) << "burial id " << g[idCol];
    }
  }
  for (const auto& c : Rows("lotcom")) EXPECT_TRUE(find("LOT", c[0])) << "comment of lot " << c[0];

  // Marker files belong to blocks; the pictures name their burial, lot and grave.
  const std::vector<std::string>& samplePics = core::SamplePictures();
  const std::set<std::string> kinds = {"STONE", "PLAQ", "MONU", "LMARKR", "SQMRK", "TREE"};
  for (const std::string& name : names) {
    if (name.rfind("MRK-", 0) != 0) continue;
    EXPECT_TRUE(find("BLK", name.substr(4, name.size() - 8))) << name;
    for (const std::string& line : Lines(name)) {
      const std::vector<std::string> f = Split(line + ",,,,,", ',');
      EXPECT_TRUE(kinds.count(f[0])) << line;
      if (!f[1].empty()) {
        EXPECT_NE(std::find(samplePics.begin(), samplePics.end(), f[1]), samplePics.end()) << line;
      }
    }
  }
  for (const std::string& pic : samplePics) {
    SCOPED_TRACE(pic);
    const std::string key = pic.substr(0, pic.size() - 4);
    if (key.rfind("OBT", 0) == 0) {
      EXPECT_TRUE(burialIds.count(key.substr(3)));
    } else if (key.rfind("MRK", 0) == 0) {
      const std::vector<std::string> p = Split(key.substr(3), '-');  // lot, grave, number
      ASSERT_EQ(p.size(), 3u);
      EXPECT_TRUE(graves(p[0]).count(p[1]));
    } else {
      EXPECT_TRUE(find("LOT", key.substr(1)));
    }
  }
  for (const auto& r : struc) {
    if (r[Type] == "PIK") {
      EXPECT_TRUE(names.count("WCHPIK" + r[Id] + ".JPG")) << "picture of PIK " << r[Id];
    }
  }
}

}  // namespace
