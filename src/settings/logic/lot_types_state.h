#pragma once
// The hand-over values between the lot type selection window and the lot
// type dialog it opens.
#include <cstdint>
#include <string>

namespace settings {

struct LotTypeHandOverState {
  std::string LtypeSelName;            // the type the dialog starts from
  std::string LtypeMode;               // "Add" or "Modify"; also the dialog's OK caption
  std::string LtypeResult = "Cancel";  // "OK" once the dialog has changed the structure
  int32_t LtypeLotCount = 0;           // lots that use the selected type

  void reset() { *this = LotTypeHandOverState(); }
};

LotTypeHandOverState& LotTypeHandOver();

}  // namespace settings
