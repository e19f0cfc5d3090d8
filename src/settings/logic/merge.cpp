#include "settings/logic/merge.h"

#include <optional>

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

MergePlan PlanMerge(const core::TableGrid& import, const core::TableGrid& graves) {
  MergePlan plan;
  const std::vector<int32_t> saved = SavedColumns(graves);
  std::optional<std::vector<int32_t>> titled;
  if (graves.Rows() > 5) {
    for (int32_t r = core::kFirstRecordRow; r < import.Rows() && plan.titleLines < 3; ++r) {
      std::optional<std::vector<int32_t>> t;
      for (int32_t h : {5, 4, 3})
        if ((t = TitleTargets(import, r, graves, saved, h))) break;
      if (!t) break;
      titled = std::move(t);
      ++plan.titleLines;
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
  const int32_t first = core::kFirstRecordRow + plan.titleLines;
  if (first >= import.Rows()) {
    plan.refusal = "The file holds no rows after its titles.";
    return plan;
  }
  for (int32_t c = 2; c < import.Cols(); ++c) {
    if (plan.targets[static_cast<size_t>(c)] > 0) continue;
    for (int32_t r = first; r < import.Rows(); ++r)
      if (!platform::Trim(import.Text(r, c)).empty()) {
        plan.refusal = "Column " + std::to_string(c - 1) + " of the file (row " +
                       std::to_string(r - core::kFirstRecordRow + 1) +
                       ": \"" + import.Text(r, c) + "\") has no title naming a grave table column.";
        return plan;
      }
  }
  return plan;
}

int32_t MergeImportRows(const MergePlan& plan, const core::TableGrid& import, core::TableGrid& graves) {
  int32_t first = graves.Rows();
  if (!plan.refusal.empty()) return first;
  const size_t width = std::min(plan.targets.size(), static_cast<size_t>(import.Cols()));
  const int32_t gCols = graves.Cols();
  graves.ReserveRows(graves.Rows() + import.Rows());
  bool any = false;
  for (int32_t r = core::kFirstRecordRow + plan.titleLines; r < import.Rows(); ++r) {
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
