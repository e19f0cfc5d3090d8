#pragma once
// The working state of the compiler front end while it turns the map table
// into struc rows: the record and member being compiled, the token's
// descriptors and ids, the variables, the lot types and the counters and
// rows that placement reads. Every compile starts it afresh.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/nameindex.h"

namespace mapcompiler {

// The descriptors of a member token, in the order they are kept.
enum Descriptor {
  kDescW, kDescH, kDescT, kDescL, kDescA, kDescLTY, kDescHG, kDescVG, kDescCOLS, kDescI,
  kDescGC, kDescGR, kDescGW, kDescGH, kDescriptorCount
};
inline constexpr const char* kDescriptorNames[kDescriptorCount] = {
    "W", "H", "T", "L", "A", "LTY", "HG", "VG", "COLS", "I", "GC", "GR", "GW", "GH"};

inline constexpr int32_t kMaxLotTypes = 1000;
// Row numbers of the structure were 16-bit and the stored table keeps that
// limit: rows 0 to 32766.
inline constexpr int32_t kMaxStrucRows = 32767;

struct FrontEndState {
  // The record: its owner (upper case), split into type and id, its struc
  // row (0: the record's members are not compiled) and its member text.
  std::string OwnerText, OwnerType, OwnerId;
  int32_t OwnerRow = 0;
  std::string MemberText;

  // The member token and the member being added.
  std::string MemberToken, MemberType, MemberId;
  std::string MemberLotType;  // the "/x" behind the id, "" when none
  int32_t NewMemberRow = 0;
  int32_t LastStrucRow = 0;
  std::array<std::string, kDescriptorCount> MemberDescriptors;
  // The token's expanded ids in order, each "id" or "id/lottype", and the
  // row and spacing entries "/" and "/HSnn" among them.
  std::vector<std::string> IdList;

  // Variables: names upper case, values as given; VarIndex finds a name.
  std::vector<std::string> VarNames, VarValues;
  std::unordered_map<std::string, size_t> VarIndex;

  // Lot types: the first one defined is every lot's default; each gets its
  // grave-cell record ("LTY.x GRV.x;H=..;W=..") compiled after the MAP record.
  std::string DefaultLotTypeId;
  int32_t DefaultLotTypeRow = 0;
  int32_t LotTypeCount = 0;
  std::vector<std::string> LotTypeRecords;  // 1 .. LotTypeCount; entry 0 unused

  // Placement counters and reference rows.
  int32_t GroupNo = 1, TokenNo = 1;
  int32_t RowNo = 1, ColNo = 1, ColsPerRow = 999;
  int32_t PrevMember = 0, RowFirst = 0, PrevRowFirst = 0;
  int32_t RowMemberCount = 0;  // members so far in the token's current row
  int32_t GroupAnchor = 0, TokenAnchor = 0;
  int64_t HOffset = 0, VOffset = 0;  // whole inches, exact up to 2^53

  // Lookups that keep a large compile close to linear: the first row of
  // each type and of each type and id, and the last member of each owner's
  // chain. Only the front end writes types, ids and chains while it runs.
  bool Running = false;
  core::NameIndex FirstOfType;
  core::NameIndex MemberIndex;  // type "." id
  std::vector<int32_t> LastMember;                       // by owner row

  // The structure reached its row limit: no more rows are added.
  bool RowLimitReached = false;
  // The map table's row listed last.
  int32_t LastListedRow = 0;
};

}  // namespace mapcompiler
