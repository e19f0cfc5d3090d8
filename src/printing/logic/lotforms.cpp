/*
 * Computes and checks what the blank lot form and multiple-lot dialogs show and accept.
 * CheckBlankForm reads the three boxes through ReadBlankBox and runs its checks in a fixed order,
 * showing a message box on the first refusal. When OK is accepted, the line counts and copies are
 * handed back in a BlankFormCheck. The lot list helpers are meant to be called in order:
 * StructureLotIds, then LotListWidth, then LotListItems, which pads each id and sorts the list.
 * BuildMultiLotList joins the chosen ids.
 */
#include "printing/logic/lotforms.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/numbers.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace printing {

namespace {

using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgResult;

// Shows the message and returns a refused check whose focus is the box to return to.
BlankFormCheck Refuse(const std::string& message, BlankBox focus) {
  MsgBox(message);
  BlankFormCheck check;
  check.focus = focus;
  return check;
}

}  // namespace

BlankFormBoxes BlankFormDefaults(int commentPct) {
  // The comment share is taken first and the rest is split. CommentPct 50 gives 18.5, which rounds
  // half to even to 18. That leaves 19 lines: the owner grid gets round(6.33) = 6 and the burial
  // grid 13.
  const long long comments = core::RoundHalfEven(double(commentPct) * kBlankSheetLines / 100);
  const long long rest = kBlankSheetLines - comments;
  const long long owner = core::RoundHalfEven(double(rest) / 3);
  BlankFormBoxes boxes;
  boxes.owner = std::to_string(owner);
  boxes.burial = std::to_string(rest - owner);
  boxes.copies.assign("1");
  return boxes;
}

int32_t ReadBlankBox(const std::string& text) {
  // The number is clamped before rounding, so a huge value cannot overflow the 32-bit result;
  // "2.5" reads 2.
  return core::RoundHalfEven32(std::clamp(core::Val(text), -32768.0, 32767.0));
}

BlankFormCheck CheckBlankForm(const BlankFormBoxes& boxes) {
  const int32_t owner = ReadBlankBox(boxes.owner);
  const int32_t burial = ReadBlankBox(boxes.burial);
  const int32_t copies = ReadBlankBox(boxes.copies);
  if (owner > 35) return Refuse("!!! OWNER BLANKS CAN NOT EXCEED 35 !!!", BlankBox::Owner);
  if (owner < 1) return Refuse("!!! OWNER BLANKS CAN NOT BE LESS THAN 1 !!!", BlankBox::Owner);
  if (burial > 35) return Refuse("!!! BURIAL BLANKS CAN NOT EXCEED 35 !!!", BlankBox::Burial);
  if (burial < 1) return Refuse("!!! BURIAL BLANKS CAN NOT BE LESS THAN 1 !!!", BlankBox::Burial);
  // The comment lines are 37 less owner and burial, so a sum of at most 36 leaves at least one
  // comment line.
  if (owner + burial > 36) return Refuse("!!! BURIAL PLUS OWNER BLANKS CAN NOT EXCEED 36 !!!", BlankBox::Owner);
  const int32_t comments = kBlankSheetLines - burial - owner;
  // Answering No returns an empty check with focus None, so the dialog stays open and the focus
  // does not move.
  if (MsgBox(platform::CrLines({"--- COMMENT BLANK LINES WILL BE: " + std::to_string(comments) + " ---", "",
                                "If acceptable hit the YES button else NO"}),
             MsgButtons::YesNo) != MsgResult::Yes)
    return BlankFormCheck{};
  // Copies are checked only after the comment count has been confirmed.
  if (copies < 1) return Refuse("!!! COPIES CAN NOT BE LESS THAN 1 !!!", BlankBox::Copies);
  // A No here refuses with the focus on Copies, without a further message.
  if (copies > 3 &&
      platform::AskAboutLikelyMistake(platform::CrLines({"!!! MORE THAN 3 COPIES REQUESTED !!!", "", "Are you sure?"}),
                                      MsgButtons::YesNo) != MsgResult::Yes) {
    BlankFormCheck check;
    check.focus = BlankBox::Copies;
    return check;
  }
  BlankFormCheck check;
  check.accepted = true;
  check.lines.OwnerLines = owner;
  check.lines.CommentLines = comments;
  check.lines.Copies = copies;
  check.lines.Cancelled = false;
  return check;
}

std::string NextCopyPdfPath(const std::string& first, int32_t& after) {
  // The first call (after below 1) sets after to 1 and returns first unchanged. Later calls
  // continue numbering from after.
  if (after < 1) {
    after = 1;
    return first;
  }
  // ".PDF" is matched in any case and its spelling is kept, so "Lot.PDF" with after 1 gives "Lot
  // (2).PDF". A name without it gets ".pdf" appended.
  const bool pdf = first.size() >= 4 && platform::UpperCase(first.substr(first.size() - 4)) == ".PDF";
  const std::string stem = pdf ? first.substr(0, first.size() - 4) : first;
  const std::string ext = pdf ? first.substr(first.size() - 4) : std::string(".pdf");
  // Raises the number until DirExists rejects the path; after keeps the number used.
  for (;;) {
    ++after;
    const std::string path = stem + " (" + std::to_string(after) + ")" + ext;
    if (!platform::files::DirExists(path)) return path;
  }
}

std::vector<std::string> StructureLotIds() {
  const core::StructureModelState& m = core::StructureModel();
  // Only indices present in both columns are read.
  const size_t n = std::min(m.StrucTypes.size(), m.StrucIds.size());
  std::vector<std::string> ids;
  std::unordered_set<std::string> seen;
  // seen keeps the first appearance of a repeated id and drops the rest.
  for (size_t r = core::kFirstRecordRow; r < n; ++r)
    if (m.StrucTypes[r] == "LOT" && !m.StrucIds[r].empty() && seen.insert(m.StrucIds[r]).second)
      ids.push_back(m.StrucIds[r]);
  return ids;
}

size_t LotListWidth(const std::vector<std::string>& ids) {
  size_t width = 5;
  for (const std::string& id : ids) width = std::max(width, id.size());
  return width;
}

std::string LotListText(const std::string& id, size_t width) {
  // Ids at least width long are returned whole; "12" in width 5 gives "...12".
  return id.size() >= width ? id : std::string(width - id.size(), '.') + id;
}

void SortLotItems(std::vector<LotListItem>& items) {
  // std::string compares its characters as unsigned bytes: the code page's order.
  std::stable_sort(items.begin(), items.end(),
                   [](const LotListItem& a, const LotListItem& b) { return a.shown < b.shown; });
}

std::vector<LotListItem> LotListItems(const std::vector<std::string>& ids, size_t width) {
  std::vector<LotListItem> items;
  items.reserve(ids.size());
  for (const std::string& id : ids) items.push_back({id, LotListText(id, width)});
  SortLotItems(items);
  return items;
}

std::string BuildMultiLotList(const std::vector<std::string>& ids) { return platform::Join(ids, ","); }

std::string LeftoverLotsQuestion() {
  return platform::CrLines({"You still have some selected items in the",
                            "Lots not selected list.  If you want to include", "them"});
}

std::string MultiLotConfirmation(size_t count) {
  return platform::CrLines({std::to_string(count) + " Lots were selected", "",
                            "This function will create a print file with a",
                            "one or more pages for each lot you selected.   It will",
                            "take some time for it to finish depending on how many", "lots you selected.",
                            "Once started it cannot be stopped.", "If you wish to proceed,", "hit the OK button"});
}

}  // namespace printing
