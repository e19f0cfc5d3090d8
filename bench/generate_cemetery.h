#pragma once
// A large cemetery for the benchmarks, written with the program's own code:
// the sample cemetery's tables give the columns, the table grids are filled
// and saved by SaveTable, the marker files by WriteMarkerFile, and the
// database file is packed and written by SaveIfChanged, as a save in the
// program does.
//
// The default size: 10 sections of 30 blocks (300 blocks, each with a
// marker file), 20 family lots of 8 graves per block (6,000 lots), one owner
// and four burials per lot (30,000 grave rows), a comment on every third
// lot, and 100 picture records whose pictures (filler JPEG bytes, as the
// background picture) bring the file to about 50 MB.
//
// The structure table is written out directly; map.txt describes the same
// layout in the map language for the compiler to compile.
#include <cstdint>
#include <string>

namespace bench {

struct CemeterySize {
  int sections = 10;
  int blocksPerSection = 30;
  int lotsPerBlock = 20;
  int burialsPerLot = 4;       // plus one owner row per lot; at most 8
  int pictures = 100;          // picture records (PIK), one picture each
  int pictureBytes = 460 * 1024;
  int markersPerBlock = 12;
};

struct GeneratedCemetery {
  std::string path;            // the database file
  int graveRows = 0;
  int lots = 0;
  int blocks = 0;
  std::int64_t bytes = 0;      // size of the database file
};

// Writes folder + "/" + name + ".cmf" from the template database (the
// program folder's sample.cmf). Uses and then removes folder + "/gen-work"
// as its work folder; leaves every state area reset. Throws std::runtime_error on
// any failure.
GeneratedCemetery GenerateCemetery(const std::string& templateCmf, const std::string& folder,
                                   const std::string& name, const CemeterySize& size = {});

// A cemetery generated from the program folder's sample.cmf into a new
// folder under /tmp (named after tag), removed again at the end.
struct GeneratedFolder {
  std::string root;
  GeneratedCemetery made;

  explicit GeneratedFolder(const char* tag, const CemeterySize& size = {});
  ~GeneratedFolder();
  GeneratedFolder(const GeneratedFolder&) = delete;
  GeneratedFolder& operator=(const GeneratedFolder&) = delete;

  // A fresh program state whose work, picture and update folders lie under
  // root and whose database file is the generated one.
  void ResetCore() const;
  // ResetCore, then the open the program does: LoadDataBase, FormInitialize.
  void Open() const;
};

}  // namespace bench
