#pragma once
// The record logic tests' world: a clock set to a known year, a structure
// with one block of lots over one lot type, and a grave table with the
// columns the record checks, labels and finds read.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/burials.h"
#include "core/state_reset.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/clock.h"
#include "support/struc_fixture.h"

namespace grave_rows_test {

// One grave-table row as the tests write it.
struct GraveRow {
  std::string typ = "B", first = "ANN", last = "SMITH", lot = "A01", grave = "1";
  std::string birth = "", death = "", burial = "";
};

// The same built field by field: Row().Last("JONES").Grave("2").
struct Row : GraveRow {
  Row& First(const std::string& v) { first = v; return *this; }
  Row& Last(const std::string& v) { last = v; return *this; }
  Row& Lot(const std::string& v) { lot = v; return *this; }
  Row& Grave(const std::string& v) { grave = v; return *this; }
  Row& Birth(const std::string& v) { birth = v; return *this; }
};

class RecordWorld : public ::testing::Test {
 protected:
  // Grave ids of the lot type of lot A01 (as typed in the map) and the year
  // the clock shows.
  explicit RecordWorld(std::string lotTypeIds = "/1/2/3/4/", int year = 2026)
      : lotTypeIds_(std::move(lotTypeIds)), year_(year) {}

  void SetUp() override {
    core::ResetAllState();
    oldClock_ = platform::SetClock(std::make_unique<platform::FixedClock>(platform::LocalTime{year_, 6, 15}));
    struc.emplace();
    const int32_t sec = struc->Add("SEC", "1", struc->map);
    const int32_t blk = struc->Add("BLK", "1", sec);
    lty = struc->AddLotType("L4", 2, 2, lotTypeIds_);
    lot = struc->AddLot("A01", blk, lty);
    lot2 = struc->AddLot("A02", blk, lty);
    struc->Build();

    grid = &core::NewTableGrid("grv");
    static const char* const kTitles[] = {"First", "Last", "Lot", "Grave", "Typ",
                                          "Birth Date", "Death Date", "Burial Date"};
    grid->SetText(5, 2, kTitles[0]);
    for (size_t i = 1; i < std::size(kTitles); ++i) core::InsertColumn(*grid, grid->Cols(), kTitles[i], "T", 8);
    auto& c = core::Tables().GrvCols;
    c.First = 2, c.Last = 3, c.Lot = 4, c.Grave = 5, c.Typ = 6, c.BirthDate = 7, c.DeathDate = 8,
    c.BurialDate = 9;
    core::Tables().GrvGrid = grid;
  }
  void TearDown() override {
    struc.reset();
    core::ResetAllState();
    platform::SetClock(std::move(oldClock_));
  }

  // Appends a live row (not linked: call Link() once the rows are in).
  int32_t Add(const GraveRow& v) {
    core::InsertRow(*grid, grid->Rows() - 1, "D");
    const int32_t r = grid->Rows() - 1;
    const auto& c = core::Tables().GrvCols;
    grid->SetText(r, c.Typ, v.typ);
    grid->SetText(r, c.First, v.first);
    grid->SetText(r, c.Last, v.last);
    grid->SetText(r, c.Lot, v.lot);
    grid->SetText(r, c.Grave, v.grave);
    grid->SetText(r, c.BirthDate, v.birth);
    grid->SetText(r, c.DeathDate, v.death);
    grid->SetText(r, c.BurialDate, v.burial);
    return r;
  }
  void Link() { core::BuildBurialLists(*grid); }

  std::optional<struc_test::StrucBuilder> struc;
  core::TableGrid* grid = nullptr;
  int32_t lty = 0, lot = 0, lot2 = 0;

 private:
  std::string lotTypeIds_;
  int year_;
  std::unique_ptr<platform::Clock> oldClock_;
};

}  // namespace grave_rows_test
