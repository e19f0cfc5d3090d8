#pragma once
// Structure tables damaged the way fuzzing found them, held as a database
// holds them: struc.txt in a work folder beside the sample's struc.att,
// opened by OpenStrucTable and BuildStrucArrays. Each comes with its mended
// form, the table a sound compile writes, to compare what the two give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "platform/scripted_prompts.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace damaged_struc {

struct Reproducer {
  const char* name;
  std::vector<std::string> damaged, mended;  // struc.txt lines
  const char* message;                       // a fragment of the open's message; nullptr: none
};

// Rows 7 to 14: MAP, HDR, CEM 9, SEC 10, BLK 11, LOT 12 (100 x 100 at the
// block's corner), its lot type 13 and the type's cell 14. blk and lot
// replace rows 11 and 12.
inline std::vector<std::string> Table(const std::string& blk, const std::string& lot) {
  return {"7,MAP,1,,,,0<,0<,1000<,1000<,9,,",
          "8,HDR,1,,,,0<,0<,0<,0<,,,",
          "9,CEM,1,,MAP,1,0<,0<,1000<,1000<,10,,7",
          "10,SEC,1,,CEM,1,0<,0<,1000<,1000<,11,,9",
          blk,
          lot,
          "13,LTY,1,/1--/2--/,MAP,1,0<,0<,2<,1<,14,,",
          "14,GRV,1,,LTY,1,0<,0<,40<,40<,,,13"};
}

inline std::vector<Reproducer> Reproducers() {
  return {
      // The lot's next sibling is its own block, and the block's next
      // sibling the lot: each member walk went down into the block again,
      // so one drawing took time exponential in the depth limit.
      {"member cycle",
       Table("11,BLK,1,,SEC,1,0<,0<,500<,500<,12,12,10", "12,LOT,1,,BLK,1,0<,0<,100<,100<,13,11,11"),
       Table("11,BLK,1,,SEC,1,0<,0<,500<,500<,12,,10", "12,LOT,1,,BLK,1,0<,0<,100<,100<,13,,11"),
       "chain: 11"},
      // Attribute items too long for their fields: the rotation and level
      // readers read past the end of the fields.
      {"long items",
       Table("11,BLK,1,ROT." + std::string(95, '0') + ",SEC,1,0<,0<,500<,500<,12,,10",
             "12,LOT,1,LVLS." + std::string(94, '1') + ",BLK,1,0<,0<,100<,100<,13,,11"),
       Table("11,BLK,1,,SEC,1,0<,0<,500<,500<,12,,10", "12,LOT,1,,BLK,1,0<,0<,100<,100<,13,,11"), nullptr},
  };
}

constexpr int32_t kCem = 9, kSec = 10, kBlk = 11, kLot = 12;

// A work folder with the sample's struc.att; WorkDir points at it.
class StrucFolder {
 public:
  StrucFolder() : dir(test_support::MakeTempFolder("struc")) {
    std::filesystem::copy_file(std::string(PLOTWARD_SAMPLE_DIR) + "/tables/struc.att", dir + "/struc.att");
    core::StartUpValues().WorkDir = dir;
  }
  ~StrucFolder() { test_support::RemoveFolder(dir); }
  StrucFolder(const StrucFolder&) = delete;
  StrucFolder& operator=(const StrucFolder&) = delete;

  // Writes the lines as struc.txt and opens the table as a database load does.
  void Open(const std::vector<std::string>& lines) const {
    std::ofstream out(dir + "/struc.txt", std::ios::binary | std::ios::trunc);
    for (const std::string& l : lines) out << l << "\r\n";
    out.close();
    core::OpenStrucTable();
    core::BuildStrucArrays();
  }

  std::string dir;
};

// Opens each reproducer damaged and then mended, each from the state the
// program starts with, expecting the damaged form's message (and no other),
// and hands the open table to check(reproducer, damaged). The state is put
// back after each.
template <class Check>
void OpenEach(Check check) {
  for (const Reproducer& r : Reproducers()) {
    SCOPED_TRACE(r.name);
    for (bool damaged : {true, false}) {
      core::ResetAllState();
      StrucFolder folder;
      {
        platform::ScriptedPromptsScope prompts;
        if (damaged && r.message) prompts->ExpectMessage(r.message, platform::MsgResult::OK);
        folder.Open(damaged ? r.damaged : r.mended);
        EXPECT_TRUE(prompts->AllAnswered());
      }
      check(r, damaged);
      core::ResetAllState();
    }
  }
}

}  // namespace damaged_struc
