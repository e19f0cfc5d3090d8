#include "settings/logic/merge.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/text.h"

namespace settings {

namespace {

std::vector<int32_t> SavedColumns(const core::TableGrid& g) {
  std::vector<int32_t> saved;
  for (int32_t c = 2; c < g.Cols(); ++c)
    if (core::GetColWidth(g, c) > 0 && core::GetColType(g, c) != "x") saved.push_back(c);
  return saved;
}

std::string Key(const std::string& text) { return platform::UpperCase(platform::Trim(text)); }

// The grave columns an import row names as header row h, in order, when the
// row is such a title line; the import columns past its last value name
// none (0).
std::optional<std::vector<int32_t>> TitleTargets(const core::TableGrid& import, int32_t row,
                                                 const core::TableGrid& graves, const std::vector<int32_t>& saved,
                                                 int32_t h) {
  int32_t lastValue = 0;
  for (int32_t c = 2; c < import.Cols(); ++c)
    if (!platform::Trim(import.Text(row, c)).empty()) lastValue = c;
  if (lastValue == 0) return std::nullopt;
  std::vector<int32_t> targets(static_cast<size_t>(import.Cols()), 0);
  size_t j = 0;
  for (int32_t c = 2; c <= lastValue; ++c) {
    const std::string title = Key(import.Text(row, c));
    while (j < saved.size() && Key(graves.Text(h, saved[j])) != title) ++j;
    if (j == saved.size()) return std::nullopt;
    targets[static_cast<size_t>(c)] = saved[j++];
  }
  return targets;
}

}  // namespace

namespace {

// Whether a row can be a title line at all: its first value is one of the
// titles (a quick look before the whole row is matched).
bool MayBeTitles(const core::TableGrid& import, int32_t row, const std::vector<std::string>& titles) {
  for (int32_t c = 2; c < import.Cols(); ++c) {
    const std::string_view v = import.Text(row, c);
    if (platform::Trim(std::string(v)).empty()) continue;
    return std::binary_search(titles.begin(), titles.end(), Key(std::string(v)));
  }
  return false;
}

std::optional<std::vector<int32_t>> AnyTitleTargets(const core::TableGrid& import, int32_t row,
                                                    const core::TableGrid& graves,
                                                    const std::vector<int32_t>& saved) {
  std::optional<std::vector<int32_t>> t;
  for (int32_t h : {5, 4, 3})
    if ((t = TitleTargets(import, row, graves, saved, h))) break;
  return t;
}

}  // namespace

MergePlan PlanMerge(const core::TableGrid& import, const core::TableGrid& graves, const IsRecordQuestion& isRecord) {
  MergePlan plan;
  const std::vector<int32_t> saved = SavedColumns(graves);
  std::optional<std::vector<int32_t>> titled;
  // The first rows of the file that may be no records.
  constexpr int32_t kFirstRows = 3;
  const int32_t firstRowsEnd = std::min(import.Rows(), core::kFirstRecordRow + kFirstRows);
  const bool haveHeaders = graves.Rows() > 5;
  if (haveHeaders) {
    for (int32_t r = core::kFirstRecordRow; r < firstRowsEnd; ++r) {
      std::optional<std::vector<int32_t>> t = AnyTitleTargets(import, r, graves, saved);
      if (!t) break;
      titled = std::move(t);
      ++plan.titleLines;
      plan.leftOut.push_back(r);
    }
  }
  const int32_t importColumns = std::max(import.Cols() - 2, 0);
  if (titled) {
    plan.targets = std::move(*titled);
  } else if (static_cast<size_t>(importColumns) != saved.size()) {
    plan.refusal = "The file has " + std::to_string(importColumns) +
                   " columns and no title line, and the grave table keeps " + std::to_string(saved.size()) +
                   ": its columns cannot be matched.";
    return plan;
  } else {
    plan.targets.assign(static_cast<size_t>(import.Cols()), 0);
    for (size_t k = 0; k < saved.size(); ++k) plan.targets[k + 2] = saved[k];
  }
  // A leading row that is no title line of the grave table may still be
  // titles in other words, or no record at all: the user says.
  int32_t r = core::kFirstRecordRow + plan.titleLines;
  bool confirmed = false;  // r is a record: the user said so
  if (isRecord) {
    for (; r < firstRowsEnd && !(confirmed = isRecord(r)); ++r) plan.leftOut.push_back(r);
  }
  // Titles further down (files joined one after another) are no records
  // either.
  if (haveHeaders) {
    std::vector<std::string> titles;
    for (int32_t h : {3, 4, 5})
      for (int32_t c : saved)
        if (std::string k = Key(graves.Text(h, c)); !k.empty()) titles.push_back(std::move(k));
    std::sort(titles.begin(), titles.end());
    for (int32_t k = confirmed ? r + 1 : r; k < import.Rows(); ++k)
      if (MayBeTitles(import, k, titles) && AnyTitleTargets(import, k, graves, saved)) plan.leftOut.push_back(k);
  }
  std::vector<bool> out(static_cast<size_t>(std::max(import.Rows(), 0)), false);
  for (int32_t o : plan.leftOut) out[static_cast<size_t>(o)] = true;
  int32_t records = 0;
  for (int32_t k = core::kFirstRecordRow; k < import.Rows(); ++k) records += !out[static_cast<size_t>(k)];
  if (records == 0) {
    plan.refusal = "The file holds no rows after its titles.";
    return plan;
  }
  for (int32_t c = 2; c < import.Cols(); ++c) {
    if (plan.targets[static_cast<size_t>(c)] > 0) continue;
    for (int32_t k = core::kFirstRecordRow; k < import.Rows(); ++k)
      if (!out[static_cast<size_t>(k)] && !platform::Trim(import.Text(k, c)).empty()) {
        plan.refusal = "Column " + std::to_string(c - 1) + " of the file (row " +
                       std::to_string(k - core::kFirstRecordRow + 1) +
                       ": \"" + import.Text(k, c) + "\") has no title naming a grave table column.";
        return plan;
      }
  }
  return plan;
}

std::string IsRecordPrompt(const core::TableGrid& import, int32_t row) {
  // The row's values as the file has them, cut where a box would overflow.
  constexpr size_t kShown = 200;
  std::string values;
  int32_t last = 1;
  for (int32_t c = 2; c < import.Cols(); ++c)
    if (!platform::Trim(std::string(import.Text(row, c))).empty()) last = c;
  for (int32_t c = 2; c <= last && values.size() <= kShown; ++c) values += (c > 2 ? "," : "") + import.Text(row, c).str();
  if (values.size() > kShown) values = values.substr(0, kShown) + "...";
  return "Row " + std::to_string(row - core::kFirstRecordRow + 1) + " of the file:\r\n" + values +
         "\r\nIs this row a record to add to the grave table?\r\nNo leaves it out as a title line.";
}

int32_t MergeImportRows(const MergePlan& plan, const core::TableGrid& import, core::TableGrid& graves) {
  int32_t first = graves.Rows();
  if (!plan.refusal.empty()) return first;
  const size_t width = std::min(plan.targets.size(), static_cast<size_t>(import.Cols()));
  const int32_t gCols = graves.Cols();
  graves.ReserveRows(graves.Rows() + import.Rows());
  bool any = false;
  size_t skip = 0;
  for (int32_t r = core::kFirstRecordRow; r < import.Rows(); ++r) {
    while (skip < plan.leftOut.size() && plan.leftOut[skip] < r) ++skip;
    if (skip < plan.leftOut.size() && plan.leftOut[skip] == r) continue;
    core::InsertRow(graves, graves.Rows() - 1, "D");
    const int32_t row = graves.Rows() - 1;
    if (!any) first = row;
    any = true;
    for (size_t c = 2; c < width; ++c) {
      const int32_t d = plan.targets[c];
      if (d > 1 && d < gCols) graves.SetText(row, d, import.Text(r, static_cast<int32_t>(c)));
    }
  }
  return first;
}

}  // namespace settings
