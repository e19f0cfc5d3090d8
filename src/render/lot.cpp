#include "render/lot.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/graveranges.h"
#include "core/options_state.h"
#include "core/recordchecks_state.h"
#include "core/searchset.h"
#include "core/startup_state.h"
#include "core/struccells.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "render/cells.h"
#include "render/dimensions.h"
#include "render/drawing_state.h"
#include "render/labels.h"
#include "render/markers.h"
#include "render/rotation.h"
#include "render/shapes.h"

namespace render {
namespace {

constexpr unsigned kWhite = 0xFFFFFF, kBlack = 0, kGrey = 0x808080, kRed = 0x0000FF;
constexpr int32_t kMaxServedGrave = 30;  // bit 31 of SearchBits is its sign
constexpr int kBurialSlots = 9;

bool Campground() { return core::Options().SiteKind == "CAMPGROUND"; }
bool StartsWithY(const std::string& s) { return !s.empty() && (s[0] == 'Y' || s[0] == 'y'); }

core::CellText GrvCell(int32_t row, int32_t col) {
  const core::TableGrid* g = core::Tables().GrvGrid;
  if (!g || row <= 0 || row >= g->Rows() || col <= 0 || col >= g->Cols()) return {};
  return g->Text(row, col);
}

// The rows of the lot's burial list with their grave ranges expanded once
// for the whole lot rather than once per grave cell.
struct ListedRow {
  int32_t row = 0;
  std::string typ;
  std::string graves;  // GraveList of the row's range in this lot
};
struct LotRowsCache {
  int32_t lot = 0;
  bool valid = false;  // only while DrawLot runs
  std::vector<ListedRow> rows;
};
LotRowsCache& Cache() {
  static LotRowsCache c;
  return c;
}

std::vector<ListedRow> ListLotRows(int32_t lot) {
  std::vector<ListedRow> out;
  core::TablesState& tables = core::Tables();
  core::StructureModelState& model = core::StructureModel();
  core::RecordCheckState& checks = core::RecordChecks();
  const core::StrucRcd* rc = Rcd(lot);
  if (!rc || !tables.GrvGrid) return out;
  const std::string keep = checks.GraveList;
  // The list is bounded by its node count, so a damaged link cannot loop.
  size_t steps = 0;
  for (int32_t n = rc->FirstBurial; n > 0 && size_t(n) < model.BurialNodes.size() && steps < model.BurialNodes.size();
       n = model.BurialNodes[n].NextNode, ++steps) {
    ListedRow e;
    e.row = model.BurialNodes[n].GraveRow;
    e.typ = GrvCell(e.row, tables.GrvCols.Typ);
    core::ExpandGraveRange(GrvCell(e.row, tables.GrvCols.Grave), lot);
    e.graves = checks.GraveList;
    out.push_back(std::move(e));
  }
  checks.GraveList = keep;
  return out;
}

const std::vector<ListedRow>& LotRows(int32_t lot) {
  LotRowsCache& c = Cache();
  if (!c.valid || c.lot != lot) {
    c.rows = ListLotRows(lot);
    c.lot = lot;
  }
  return c.rows;
}

bool InRange(const std::string& graves, const std::string& id) {
  return graves.find(core::GraveKey(id)) != std::string::npos;
}

// Drops the last character while the text is wider than room and has at
// least minLength characters.
void FitWidth(platform::Surface& t, std::string& text, double room, size_t minLength) {
  while (text.size() >= minLength && t.TextWidth(text) > room) text.pop_back();
}

// Whether a text of height h (map units) would reach the 2 points below
// which DrawRotatedText leaves it out. A whole cemetery drawn at "nam" has
// tens of thousands of name lines far below that: they are neither fitted
// nor measured, which is where the time of such a drawing went.
bool Printable(const platform::Surface& t, float h) {
  const double twipsPerPoint = core::StartUpValues().TwipsPerPoint > 0 ? core::StartUpValues().TwipsPerPoint : 20;
  return std::fabs(h * t.Height() / t.ScaleHeight() / twipsPerPoint) >= 2;
}

// The table of the drawing's result; nullptr when the drawing keeps none.
GraveLineRows* LineRows() {
  DrawResult* result = Drawing().Result;
  return result ? &result->MapGraveLineRows : nullptr;
}

void RecordLine(int32_t lot, int32_t grave, int line, int32_t row) {
  GraveLineRows* rows = LineRows();
  if (!rows || lot != core::StructureModel().CurLot || grave < 0 || grave > kMaxServedGrave) return;
  (*rows)[grave][line] = row;
}

// At "nam": whether no name line of the lot can be drawn, so that walking
// its burial list would only end in texts too small to print. A whole
// cemetery drawn on a screen is such a drawing for every lot. Then all the
// walk leaves behind is the weight of the grave names and a black pen after
// a burial line; the pen must already be black to answer without the walk.
// The current lot keeps its walk (its line rows are recorded), and so do a
// close-up, whose highlights are boxes, and a campground, whose holders and
// ids are measured otherwise.
bool NameLinesOutOfSight(const platform::Surface& t, int32_t lot) {
  const DrawRequest& r = Drawing().Request;
  const core::StructureModelState& model = core::StructureModel();
  if (r.Level != DetailLevel::Names || r.LotCloseUpMode || Campground() || t.ForeColor() != kBlack) return false;
  if (lot == model.CurLot && LineRows()) return false;
  const float C = float(model.LotGraveGrid.CellWidth), L = float(model.GraveNameLineHeight);
  const float burialHeight = C < 40 ? L / 2 : L, ownerHeight = C < 40 ? 0.85f * L / 2 : 0.85f * L;
  return !Printable(t, burialHeight) && !Printable(t, ownerHeight);
}

}  // namespace

void DrawLot(int32_t lot, float x, float y) {
  platform::Surface* t = DrawTarget();
  const core::StrucRcd* rc = Rcd(lot);
  if (!t || !rc) return;
  core::LoadLotGraves(lot);
  const core::LotGraveLayout& L = core::StructureModel().LotGraveGrid;
  const float cw = float(L.CellWidth), ch = float(L.CellHeight);

  // Both walks go in grave-number order: up each column from its bottom cell.
  auto walk = [&](auto&& each) {
    for (int32_t i = 0; i < L.Cols; ++i)
      for (int32_t n = L.Rows - 1; n >= 0; --n) each(x + i * cw, y + n * ch, i * L.Rows + (L.Rows - n));
  };
  bool place = false;  // a "*" place: no outline of the lot's own
  walk([&](float cx, float cy, int32_t k) {
    if (DrawGraveCell(lot, cx, cy, k) == 0) place = true;
  });
  if (!Drawing().Request.DimensionMode) DrawLotLabel(lot, x, y);
  const DetailLevel level = Drawing().Request.Level;
  if (InGraveDetail(level) && NameLinesOutOfSight(*t, lot)) {
    // What DrawGraveNames would leave on the target for each grave it
    // reaches: the names' weight.
    bool reached = false;
    walk([&](float, float, int32_t k) { reached = reached || core::StructureModel().LotGraves[k] != "*"; });
    if (reached && core::Tables().GrvGrid && core::StructureModel().GraveNameLineHeight > 0)
      t->SetFontBold(StartsWithY(core::Options().GraveNameBold));
  } else if (InGraveDetail(level)) {
    LotRowsCache& c = Cache();
    c.valid = false;
    if (level == DetailLevel::Names) {
      c.rows = ListLotRows(lot);
      c.lot = lot;
      c.valid = true;
    }
    walk([&](float cx, float cy, int32_t k) { DrawGraveNames(lot, cx, cy, k); });
    c.valid = false;
  }
  if (!place) {
    // The outline never fills: the cells inside it are already drawn.
    const int fillStyle = t->FillStyle();
    t->SetFillStyle(1);
    t->SetDrawWidth(2);
    DrawRotatedBox(x, y, x + rc->XSize, y + rc->YSize);
    t->SetFillStyle(fillStyle);
  }
  t->SetDrawWidth(1);
  DrawLotMarks(lot, x, y);
  // Drawn alone, the lot stands at the origin with its block's markers
  // around it in their places.
  if (lot == Drawing().DrawTopRecord) DrawBlockMarkers(rc->OwnNo, -rc->Xcoord, -rc->Ycoord);
}

void DrawLotType(int32_t lty, float x, float y) {
  platform::Surface* t = DrawTarget();
  if (!t || !Rcd(lty)) return;
  core::LoadLotTypeGraves(lty);
  const core::LotGraveLayout& L = core::StructureModel().LotGraveGrid;
  const float cw = float(L.CellWidth), ch = float(L.CellHeight);
  // The type's own row stands for a lot: it has no selection, is never the
  // current lot and has no burials, so the cells show their ids only.
  for (int32_t i = 0; i < L.Cols; ++i)
    for (int32_t n = L.Rows - 1; n >= 0; --n) {
      const int32_t k = i * L.Rows + (L.Rows - n);
      DrawGraveCell(lty, x + i * cw, y + n * ch, k);
      if (InGraveDetail(Drawing().Request.Level)) DrawGraveNames(lty, x + i * cw, y + n * ch, k);
    }
  const int fillStyle = t->FillStyle();
  t->SetFillStyle(1);
  t->SetDrawWidth(2);
  DrawRotatedBox(x, y, x + L.Cols * cw, y + L.Rows * ch);
  t->SetFillStyle(fillStyle);
  t->SetDrawWidth(1);
}

int DrawGraveCell(int32_t lot, float x, float y, int32_t k) {
  platform::Surface* t = DrawTarget();
  const core::StrucRcd* rc = Rcd(lot);
  const core::OptionsState& options = core::Options();
  const core::StructureModelState& model = core::StructureModel();
  if (!t || !rc || k < 1 || k > core::kLotGraveSlots) return 0;
  if (model.LotGraves[k] == "*") return 0;
  const DrawRequest& r = Drawing().Request;
  const unsigned fillColor = t->FillColor();
  const int fillStyle = t->FillStyle();
  t->SetDrawWidth(1);
  t->SetFillStyle(1);
  if (r.ShowSelection && k <= kMaxServedGrave && (rc->SearchBits >> k) & 1) {
    t->SetFillColor(r.PrintColors || r.WebMapMode ? options.SelectPrintColor : options.SelectColor);
    t->SetFillStyle(0);
  }
  if (r.LotCloseUpMode) {
    t->SetFillColor(lot == model.CurLot ? kWhite : options.SelectPrintColor);
    t->SetFillStyle(0);
  }
  DrawRotatedBox(x, y, x + float(model.LotGraveGrid.CellWidth), y + float(model.LotGraveGrid.CellHeight));
  t->SetFillStyle(fillStyle);
  t->SetFillColor(fillColor);
  return 1;
}

void DrawLotLabel(int32_t lot, float x, float y) {
  platform::Surface* t = DrawTarget();
  const core::StrucRcd* rc = Rcd(lot);
  const core::OptionsState& options = core::Options();
  const core::StructureModelState& model = core::StructureModel();
  const DrawRequest& r = Drawing().Request;
  if (!t || !rc || r.PrintingBlankLot || Campground()) return;
  const float w = rc->XSize, h = rc->YSize;
  const bool ringed = r.ShowCurrent && lot == model.CurLot && !r.LotCloseUpMode;
  if (!ringed && !Printable(*t, std::min(h, options.MaxLotIdHeight))) return;  // fitting only shrinks it
  SavePen(*t);
  if (r.Level == DetailLevel::Names) {
    t->SetFontBold(false);
    t->SetForeColor(kGrey);
  } else {
    t->SetForeColor(kBlack);
    t->SetFontBold(true);
  }
  FitTextHeight(std::min(h, options.MaxLotIdHeight), w, "6666");
  const std::string text = core::GetLotNumber(size_t(lot) < model.StrucIds.size() ? model.StrucIds[lot] : "");
  if (ringed) {
    if (!r.PrintColors) t->SetForeColor(options.CurLotColor);
    else t->SetForeColor(InGraveDetail(r.Level) ? options.CurLotPrintColor : kBlack);
    DrawHighlightEllipse(x + w / 2, y + h / 2, (w + float(t->TextWidth(text))) / 4,
                         (h + float(t->TextHeight(text))) / 4);
  }
  DrawRotatedText(x + w / 2, y + h / 2, text, "CTR");
  RestorePen(*t);
}

void DrawGraveNames(int32_t lot, float x, float y, int32_t k) {
  platform::Surface* t = DrawTarget();
  const core::StrucRcd* rc = Rcd(lot);
  core::TablesState& tables = core::Tables();
  core::OptionsState& options = core::Options();
  core::StructureModelState& model = core::StructureModel();
  const DrawRequest& r = Drawing().Request;
  if (!t || !rc || k < 1 || k > core::kLotGraveSlots) return;
  const std::string id = model.LotGraves[k];
  if (id == "*") return;
  const core::LotGraveLayout& grid = model.LotGraveGrid;
  const float C = float(grid.CellWidth), Rh = float(grid.CellHeight), L = float(model.GraveNameLineHeight);
  const bool camp = Campground();
  const std::string lotId = size_t(lot) < model.StrucIds.size() ? model.StrucIds[lot] : "";
  const bool oneGrave = grid.Cols * grid.Rows < 2;

  if (r.Level == DetailLevel::GraveIds) {
    const std::string text = camp ? lotId : id;
    const float height = camp ? 3 * options.MaxNameHeight : std::min(2 * options.MaxNameHeight, Rh / 2);
    if (!(height > 0)) return;  // a cell without height has no room for its id
    if (!r.DimensionMode && (oneGrave || !Printable(*t, height))) return;
    t->SetFontBold(true);
    SetTextHeight(height);
    if (r.DimensionMode) {
      DrawRotatedText(x + float(C - t->TextWidth(" ")) / 2, y + float(Rh - t->TextHeight(text)) / 2, text, "");
      DrawDimensionLabel(x + C / 2, y, C, "HORZ");
      DrawDimensionLabel(x, y + Rh / 2, Rh, "VERT");
      return;
    }
    DrawRotatedText(x + float(t->TextWidth(" ")) / 2, y + Rh - float(t->TextHeight(text)), text, "");
    return;
  }

  // "nam": the owner on the bottom line, the latest burials above it.
  const bool current = lot == model.CurLot;
  if (GraveLineRows* rows = LineRows(); rows && current && k <= kMaxServedGrave)
    for (int line = 0; line <= 4; ++line) (*rows)[k][line] = 0;
  if (!(L > 0) || !tables.GrvGrid) return;  // cells too low for a name line
  int32_t owner = 0;
  std::vector<int32_t> chosen;  // chosen[0] is slot 1, the lowest burial line
  for (const ListedRow& e : LotRows(lot)) {
    if (!camp && options.MapNameTypes.find(e.typ) == std::string::npos) continue;
    if (!InRange(e.graves, id)) continue;
    if (e.typ == "O") {
      if (camp) {
        DrawSiteHolder(x, y, e.row, C);
      } else if (owner == 0) {
        owner = e.row;
      } else if (int(chosen.size()) < kBurialSlots) {
        chosen.push_back(owner);  // the earlier owner goes above the burials so far
        owner = e.row;
      }
    } else if (e.typ == "C") {
      continue;
    } else if (int(chosen.size()) < kBurialSlots) {
      chosen.insert(chosen.begin(), e.row);  // the list runs in row order: latest lowest
    }
  }
  // Every name of the grave in the weight GraveNameBold asks for: the first
  // burial line of a lot would otherwise take whatever weight the lot label
  // or the lot drawn before left on the target.
  t->SetFontBold(StartsWithY(options.GraveNameBold));
  for (int p = 1; p <= std::min<int>(int(chosen.size()), 3); ++p) {
    const float yp = y + Rh - (p + 1) * L;
    if (r.LotCloseUpMode) HiliteGraveLine(lot, x, yp, chosen[p - 1], C);
    DrawBurialLine(x, yp, chosen[p - 1]);
    RecordLine(lot, k, p, chosen[p - 1]);
  }
  std::string text = grid.Cols * grid.Rows == 1 ? std::string() : " " + id;
  if (owner) {
    RecordLine(lot, k, 0, owner);
    text += "  Own: " + core::GetBurialLabel(*tables.GrvGrid, owner);
  }
  if (!camp) {
    if (r.LotCloseUpMode) HiliteGraveLine(lot, x, y + Rh - L, owner ? owner : -99, C);
    const float height = C < 40 ? 0.85f * L / 2 : 0.85f * L;
    if (!Printable(*t, height)) return;
    SetTextHeight(height);
    FitWidth(*t, text, C, 5);
    if (text.empty()) {
      ReleaseRotatedFont();
      return;
    }
    DrawRotatedText(x, y + Rh - std::min(float(t->TextHeight(text)), Rh), text, "");
  } else {
    text = "(" + lotId + ")";
    if (!Printable(*t, L)) return;
    SetTextHeight(L);
    DrawRotatedText(x + (C - float(t->TextWidth(text))) / 2, y + Rh - L, text, "");
  }
}

void DrawBurialLine(float x, float y, int32_t row) {
  platform::Surface* t = DrawTarget();
  const core::TablesState& tables = core::Tables();
  const core::OptionsState& options = core::Options();
  const core::StructureModelState& model = core::StructureModel();
  if (!t || !tables.GrvGrid) return;
  const float C = float(model.LotGraveGrid.CellWidth), L = float(model.GraveNameLineHeight);
  const auto& c = tables.GrvCols;
  const bool year = StartsWithY(options.IncludeYearInLot);
  const float height = C < 40 ? L / 2 : L;
  if (!Printable(*t, height)) {
    t->SetForeColor(kBlack);
    return;
  }
  std::string text = " " + core::GetBurialLabel(*tables.GrvGrid, row);
  SetTextHeight(height);
  double room = C;
  if (!year) {
    if (platform::Trim(GrvCell(row, c.Typ)) == "R") text = " *" + text.substr(1);
  } else {
    room = C - t->TextWidth("99999");
  }
  if (Campground()) text = GrvCell(row, c.First).substr(0, 10);
  FitWidth(*t, text, room, 3);
  if (!GrvCell(row, c.Vet).empty()) {
    // With no first name the text ends where the name would begin: the mark
    // goes after it rather than over the last letter of the last name.
    if (text.empty() || platform::Trim(GrvCell(row, c.First)).empty()) text += "*";
    else text.back() = '*';
  }
  if (!Drawing().Request.PrintColors) {
    const std::string& burialId = GrvCell(row, c.BurialId);
    // Only the count matters here. BurialPicSet is the set of the record
    // being edited, which a drawing between preparing the edit and applying
    // it must leave alone.
    std::vector<std::string> pictures;
    if (!burialId.empty() && CollectDrawingPicSet("OBT" + burialId, pictures) > 0) t->SetForeColor(kRed);
  }
  DrawRotatedText(x, y + L - std::min(float(t->TextHeight(text)), L), text, "");
  if (year) {
    const std::string y4 = core::GetBurialYear(*tables.GrvGrid, row);
    SetTextHeight(height);
    const float left = x + C - std::min(float(t->TextWidth("9999 ")), C);
    if (!y4.empty()) DrawRotatedText(left, y + L - std::min(float(t->TextHeight(y4)), L), y4, "");
    else ReleaseRotatedFont();
  }
  t->SetForeColor(kBlack);
}

void DrawSiteHolder(float x, float y, int32_t row, float width) {
  platform::Surface* t = DrawTarget();
  const core::TablesState& tables = core::Tables();
  const core::OptionsState& options = core::Options();
  if (!t) return;
  const auto& c = tables.GrvCols;
  if (!Printable(*t, options.MaxNameHeight)) return;
  auto line = [&](std::string text, float top) {
    SetTextHeight(options.MaxNameHeight);
    FitWidth(*t, text, width, 5);
    DrawRotatedText(x, top, text, "");
  };
  line(GrvCell(row, c.Last).substr(0, 10), y);
  if (GrvCell(row, c.GrvOid).empty() || row <= 0) return;
  line(GrvCell(row, c.City).substr(0, 9), y + options.MaxNameHeight);
  line(GrvCell(row, c.State), y + 2 * options.MaxNameHeight);
}

void HiliteGraveLine(int32_t lot, float x, float y, int32_t row, float width) {
  platform::Surface* t = DrawTarget();
  const core::OptionsState& options = core::Options();
  const core::StructureModelState& model = core::StructureModel();
  if (!t || row != Drawing().Request.MapHiliteRecord || lot != model.CurLot) return;
  const unsigned fillColor = t->FillColor();
  const int fillStyle = t->FillStyle();
  t->SetFillColor(options.SelectColor);
  t->SetFillStyle(0);
  DrawRotatedBox(x, y, x + width, y + float(model.GraveNameLineHeight));
  t->SetFillStyle(fillStyle);
  t->SetFillColor(fillColor);
}

}  // namespace render
