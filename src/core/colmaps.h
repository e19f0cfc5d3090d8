#pragma once
// Column maps: the column number of each known column of a table, looked up
// by header name when the table loads; 0 when the column is absent. The
// numbers are not moved when a developer tool inserts a column in front.
#include <array>
#include <cstdint>

namespace core {

struct GrvColumns {
  int32_t First = 0, Last = 0, Lot = 0, Grave = 0, Typ = 0, BirthDate = 0, DeathDate = 0,
          BurialDate = 0, Age = 0, Crm = 0, Vet = 0, Fun = 0, GrvOid = 0, ErrorDesc = 0, Memo = 0,
          BurialId = 0, PchDate = 0, PchPrice = 0, Street = 0, City = 0, State = 0, Zip = 0,
          Phone = 0, Ownid = 0;
};

struct OwnersColumns {
  int32_t First = 0, Last = 0, Lot = 0, Grave = 0, Typ = 0, Ownid = 0, PchDate = 0, PchPrice = 0,
          Street = 0, City = 0, State = 0, Zip = 0, Phone = 0;
};

struct LotcomColumns {
  int32_t Lot = 0, Comment = 0, Update = 0;
};

struct LogColumns {
  int32_t Date = 0, Time = 0, Type = 0, File = 0, Before = 0;
};

struct MapColumns {
  int32_t Owner = 0, Members = 0;
};

struct ConfigColumns {
  int32_t Name = 0, Value = 0;
};

// Column groups of the grave table: lists of GrvCols numbers that end at
// their first entry below 1.
using ColumnGroup = std::array<int32_t, 10>;

}  // namespace core
