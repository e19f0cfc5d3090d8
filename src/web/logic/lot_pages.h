#pragma once
// The page of one lot: the lot's graves as a grid of cells with the names
// and years of their burials, the lot header box, and the places where the
// markers, the AREA LOTS map and the CEMETERY map go (their writers are
// page writers of the build, SiteBuild::writers). The burial and lot pictures a page links are copied
// into the site's pics folder, each once a build.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "web/logic/lot_page_layout.h"
#include "web/logic/page_frame.h"
#include "web/logic/site_build.h"

namespace web {

// The columns and rows of the lot's type as the page draws them: the lot
// type's own size (each side at most 32), which may hold more cells than
// the 32 grave slots; 0 x 0 for a lot without a type.
struct LotGridShape {
  int32_t cols = 0, rows = 0;
  int32_t typeCols = 0, typeRows = 0;  // as the lot type has them
};
LotGridShape LotTypeShape(int32_t lotRow);

// Step one of a lot page: the grid and the places of the maps, and the
// size of the AREA LOTS window, for the lot and its cemetery (CurCem).
LotPageLayout ComputeLotPageLayout(const SiteBuild& b, int32_t lotRow);

// One cell of the grave grid: the grave's id, every burial whose grave
// range holds it (grave-table rows, ascending) and whether an owner or a
// reservation covers it. Cells past the 32 grave slots have no id.
struct GraveCell {
  std::string graveId;
  std::vector<int32_t> burials;
  bool owned = false;
};
// The cells of the lot in the order of its grave slots (index k - 1 for
// grave k); LoadLotGraves must have loaded the lot. unplaced (when given)
// gets the burial rows whose grave range holds no grave of a cell.
std::vector<GraveCell> CollectGraveCells(int32_t lotRow, int32_t cells, std::vector<int32_t>* unplaced = nullptr);

// The label of the lot header box; with "Build Lot Pictures" and a lot
// picture set, the label links the set's picture page and the set is
// copied into the site.
std::string LotHeaderText(SiteBuild& b, const std::string& lotId);

// One cell of the grave grid: three lines, the first burial at the bottom
// beside the grave id, at most three burials. starLinks gives the picture
// page href of a burial row that has pictures.
void WriteGraveCell(WebPage& page, const GraveCell& cell, int width,
                    const std::unordered_map<int32_t, std::string>& starLinks);

// The page of the lot at the structure row, staged as lots/LotPageName(id).
void WriteLotPage(SiteBuild& b, int32_t lotRow);

}  // namespace web
