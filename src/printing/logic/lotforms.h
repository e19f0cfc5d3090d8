#pragma once
// Blank lot forms and multiple-lot printing without widgets: what the blank
// form dialog shows and checks, the lot lists of the multiple-lot dialog and
// the texts both ask with. The dialogs (frmBlankLot, frmMultiLotPrt) only
// copy their controls in and out.
#include <cstdint>
#include <string>
#include <vector>

#include "printing/logic/printrun_state.h"

namespace printing {

// The lines of a blank sheet shared by the owner grid, the burial grid and
// the comments; each has at least one.
constexpr int32_t kBlankSheetLines = 37;

// The three boxes of the blank form dialog, as typed.
struct BlankFormBoxes {
  std::string owner;
  std::string burial;
  std::string copies;
};

// The boxes as the dialog opens: the comments keep CommentPct of the 37
// lines, the owner grid a third of the rest, the burial grid the remainder,
// one copy. CommentPct 20 gives 10, 20 and 1.
BlankFormBoxes BlankFormDefaults(int commentPct);

// A box's number: its leading number held to -32,768..32,767, then rounded
// half to even ("1e12" reads 32,767; "abc" 0).
int32_t ReadBlankBox(const std::string& text);

// The box the focus goes to after a refused OK.
enum class BlankBox { None, Owner, Burial, Copies };

struct BlankFormCheck {
  bool accepted = false;
  BlankBox focus = BlankBox::None;  // refused: where the focus goes (None: it stays)
  PrintRunState::BlankLines lines;  // accepted: the lines and copies to print
};

// OK's eight checks in order; the first that fails shows its message box
// (the comment-line confirmation and the copies question ask Yes/No) and
// refuses. Accepted: OwnerLines, CommentLines, Copies, Cancelled false.
BlankFormCheck CheckBlankForm(const BlankFormBoxes& boxes);

// The PDF file of blank form copy n (1, 2, ...) when copy 1 went to first:
// copy 1 to first, the others to "name (2).pdf", "name (3).pdf", ... with a
// number above the last copy's (after) that no existing file carries.
std::string NextCopyPdfPath(const std::string& first, int32_t& after);

// One entry of the multiple-lot lists: the lot id and the text shown for it.
struct LotListItem {
  std::string id;
  std::string shown;
};

// Every lot id of the structure (rows from 7 of type "LOT"), each once, in
// structure order.
std::vector<std::string> StructureLotIds();
// The width ids are shown in: the longest id, at least 5 characters.
size_t LotListWidth(const std::vector<std::string>& ids);
// The id right-aligned in width characters, "." in front: "7" -> "....7".
std::string LotListText(const std::string& id, size_t width);
// Sorts by the shown text in code page 1252 byte order (ties keep their order).
void SortLotItems(std::vector<LotListItem>& items);
// The items of ids shown in width characters, sorted.
std::vector<LotListItem> LotListItems(const std::vector<std::string>& ids, size_t width);

// MultiLotList: the ids joined by ",".
std::string BuildMultiLotList(const std::vector<std::string>& ids);
// The question OK asks for each item still selected on the left.
std::string LeftoverLotsQuestion();
// The confirmation OK asks before the dialog closes.
std::string MultiLotConfirmation(size_t count);

}  // namespace printing
