#pragma once
// What the lot type windows do apart from their widgets: the lists and
// drawings' layout of the selection window, the checks of the lot type
// dialog's fields, the layout of its grave id boxes, and the changes both
// make to the structure (a lot type added or modified, the current lot given
// another type of its size).
//
// A lot type is an LTY record (id the type's name, XSize grave columns,
// YSize grave rows, attr the grave ids "/1--/2--/.../") whose first member is
// its GRV record (XSize, YSize: one grave's width and height in inches); a
// LOT's first member is its type. The changes are made in the structure
// (table struc) only: the map configuration keeps what it said, so each
// change ends with the map text that carries it over in the map editor.
#include <cstdint>
#include <string>
#include <vector>

namespace settings {

constexpr int32_t kMaxGraveCols = 5;
constexpr int32_t kMaxGraveRows = 14;
constexpr int32_t kMaxLotTypeGraves = 32;  // the grave slots a loaded lot has

// Help topics.
constexpr int kLotTypeDialogHelp = 9015;
constexpr int kLotTypeWindowHelp = 9020;
constexpr int kLotSizeDifferentHelp = 9501;
constexpr int kTypeConfiguredHelp = 9502;
constexpr int kUpdatedSizeHelp = 9503;
constexpr int kTypesModifiedHelp = 9504;

// Lines joined by CR LF, as these windows' messages are.
std::string CrLfLines(const std::vector<std::string>& lines);

// --- the selection window's lists -------------------------------------------

// A lot's size as its type gives it: columns x grave width, rows x grave
// height, in inches; 0 x 0 for a row that is no LTY.
struct LotSize {
  float width = 0, height = 0;
};
LotSize LotTypeSize(int32_t lotType);

// The id as the lot list shows it: dots in front up to five characters;
// a longer id whole.
std::string PaddedLotId(const std::string& id);

struct LotTypeEntry {
  std::string id;
  int32_t row = 0;
  LotSize size;
};

struct LotTypeLists {
  std::vector<LotTypeEntry> types;  // every LTY, sorted by id
  std::vector<std::string> lots;    // the lots of the type asked for, padded, sorted
  int32_t selected = -1;            // the type asked for in types; -1 when absent
  float MaxTypeWidth = 0, MaxTypeHeight = 0;
  std::string frameCaption;         // "Lot types:  n"
  std::string usedOnCaption;        // "Lots that use type X:  n"
};

// One pass over the structure: the types, the lots whose type's id is id
// (trimmed, any case), the largest lot width and height over the types.
// Sets LtypeLotCount to the number of those lots.
LotTypeLists ListLotTypes(const std::string& id);

// --- the drawings' layout (twips) --------------------------------------------

constexpr int32_t kShownTypes = 16;  // 4 x 4 drawings
constexpr int32_t kTypeGridColumns = 4;

// The first type drawn: 0 while the selection is among the first 16, else
// the last 16 types.
int32_t FirstShownType(int32_t selected, int32_t count);

struct ThumbTemplate {
  double W0 = 0, H0 = 0, L0 = 0;            // the drawing cell
  double captionTop = 0, captionHeight = 0;  // the template caption
  // The frame the drawings stand in (0: the cells keep W0 x H0). Fewer
  // types than the 4 x 4 grid holds share the frame in larger cells.
  double frameWidth = 0, frameHeight = 0;
};

struct Rect {
  double left = 0, top = 0, width = 0, height = 0;
};

struct TypeThumb {
  int32_t type = 0;  // index in LotTypeLists::types
  Rect caption;
  Rect drawing;
  bool drawn = false;  // a type of size 0, or a list without sizes, has no drawing
};

// The height of the template drawing, min(H0, MaxTypeHeight x W0 /
// MaxTypeWidth). 0 when the types have no size.
double TemplateDrawingHeight(const LotTypeLists& lists, const ThumbTemplate& t);

// Captions and drawings of the types from firstShown on, at most 16; each
// drawing as large as its cell holds it, centred across it. The cells are
// W0 x H0 in a 4 x 4 grid; with a frame given, the types shown share the
// frame in as few columns and rows as hold them (one type takes it whole,
// two stand side by side, five to nine in three columns), each cell never
// smaller than W0 x H0.
std::vector<TypeThumb> LayOutTypeThumbs(const LotTypeLists& lists, const ThumbTemplate& t, int32_t firstShown);

// --- the selection window's OK ---------------------------------------------

// Gives the current lot the type typeId when the sizes agree; says why not
// otherwise. After a change, says which map text keeps it. True when the
// lot changed (the window then closes).
bool ChangeCurrentLotType(const std::string& typeId);

// The map text that gives a lot a type: "LOT." + lot + "/" + type.
std::string LotTokenText(const std::string& lotId, const std::string& typeId);

// --- the dialog ---------------------------------------------------------------

// The grave ids of an LTY attribute as the dialog's boxes start: element k
// the id of grave k (dashes dropped, upper case), element 0 "", elements up
// to 99 ("" beyond the type's ids).
std::vector<std::string> GraveIdsOfType(const std::string& attr);

// A count typed into the columns or the rows box, tested as the box is
// left: a number from 1 to its limit, then rounded (half to even), and with
// the other count at most 32 graves.
struct GraveCountCheck {
  bool ok = false;
  int32_t count = 0;    // the rounded count when ok
  std::string message;  // the refusal otherwise
};
GraveCountCheck CheckGraveCount(const std::string& text, bool columns, int32_t otherCount);

// Grave k (from 1) of a grid of rows: column and row from 1, row 1 at the
// bottom; graves run up each column.
struct GravePlace {
  int32_t column = 0, row = 0;
};
GravePlace GraveIdPlace(int32_t k, int32_t rows);
// The box of grave k in twips from the template box's place and size.
Rect GraveIdBox(int32_t k, int32_t rows, const Rect& templateBox);

enum class LotTypeField { None, Name, GraveWidth, GraveHeight, Rows, Columns, GraveId };

// The fields as typed; ids[k - 1] is the text of box k, one per grave of
// the grid shown (gridRows x gridCols boxes).
struct LotTypeFields {
  std::string name, graveWidth, graveHeight, rows, cols;
  int32_t gridRows = 0, gridCols = 0;
  std::vector<std::string> ids;
};

struct LotTypeCheck {
  std::string ids;      // "/1--/2--/.../" when all is well, else ""
  std::string message;  // the one refusal shown
  LotTypeField focus = LotTypeField::None;
  int32_t idBox = 0;    // the id box that gets the focus (GraveId)
  bool rebuildGrid = false;  // the counts typed differ from the grid shown
  // The values stored when all is well.
  std::string name;      // trimmed, upper case
  int32_t rows = 0, cols = 0;
  std::string width, height;  // number text
};

// The dialog's checks in order; idsUnconfirmed (set by typing a count) gives
// only the reminder "Make sure that the grave ids are correct" and is
// cleared. Counts that differ from the grid shown (typed, then OK by Enter)
// ask for the grid to be rebuilt and give the same reminder.
LotTypeCheck CheckLotTypeFields(const LotTypeFields& fields, bool& idsUnconfirmed);

// The map configuration's text of a lot type.
std::string LotTypeMapText(const LotTypeCheck& type);

// Grave-table rows of the lots of a type that stand in a grave of the
// type's present ids and in none of the new ones.
int32_t CountRowsLeftOut(int32_t lotType, const std::string& newIds);

// OK of the dialog in mode ("Add" or "Modify", any case) with checked
// fields: the refusals and the question, then the LTY and GRV records
// written through core::SetStrucRcd under MAP.1, LtypeResult "OK" and the map
// text shown. True when the structure changed (the dialog then closes).
bool StoreLotType(const std::string& mode, const LotTypeCheck& type);

}  // namespace settings
