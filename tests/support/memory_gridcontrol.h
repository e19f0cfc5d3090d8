#pragma once
// A grid control without a screen, for tests of the code that drives one.
// Its view holds a fixed number of scrolling rows and columns: a row is in
// view when it is shown and no more than ViewRows shown rows lie from the
// top row down to it (likewise columns from the left column). It keeps the
// cell colours, the current cell and counts what it was told.
#include <algorithm>
#include <map>
#include <utility>

#include "platform/gridcontrol.h"

namespace grid_test {

class MemoryGridControl : public platform::GridControl {
 public:
  int32_t ViewRows = 10;
  int32_t ViewCols = 5;
  int Reloads = 0;          // reloads carried out (not held back)
  int RowChangeCalls = 0;
  int LeftColMoves = 0;

  void SetSource(std::shared_ptr<const platform::GridSource> s) override {
    src_ = std::move(s);
    Reload();
  }
  const platform::GridSource* Source() const override { return src_.get(); }
  void Reload() override {
    if (!redraw_) {
      held_ = true;
      return;
    }
    held_ = false;
    ++Reloads;
    for (auto it = colors_.begin(); it != colors_.end();)
      it = it->first.first >= Rows() || it->first.second >= Cols() ? colors_.erase(it) : std::next(it);
  }
  void RowsChanged(int32_t, int32_t) override { ++RowChangeCalls; }
  void SetRedraw(bool on) override {
    redraw_ = on;
    if (on && held_) Reload();
  }
  bool Redraw() const override { return redraw_; }

  void SetCurrentCell(int32_t row, int32_t col) override { row_ = row, col_ = col; }
  int32_t Row() const override { return row_; }
  int32_t Col() const override { return col_; }
  void SetTopRow(int32_t row) override {
    while (row < Rows() && RowHeight(row) == 0) ++row;
    if (row < Rows()) top_ = std::max(row, FixedRows());
  }
  int32_t TopRow() const override { return top_; }
  void SetLeftCol(int32_t col) override {
    ++LeftColMoves;
    while (col < Cols() && ColWidth(col) == 0) ++col;
    if (col < Cols()) left_ = col;
  }
  int32_t LeftCol() const override { return left_; }
  bool RowIsVisible(int32_t row) const override {
    if (row < 0 || row >= Rows() || RowHeight(row) == 0) return false;
    if (row < FixedRows()) return true;
    if (row < top_) return false;
    int32_t n = 0;
    for (int32_t r = top_; r <= row; ++r) n += RowHeight(r) > 0;
    return n <= ViewRows;
  }
  bool ColIsVisible(int32_t col) const override {
    if (col < 0 || col >= Cols() || ColWidth(col) == 0 || col < left_) return false;
    int32_t n = 0;
    for (int32_t c = left_; c <= col; ++c) n += ColWidth(c) > 0;
    return n <= ViewCols;
  }

  void SetCellColors(int32_t row, int32_t col1, int32_t col2, unsigned back, unsigned fore) override {
    for (int32_t c = col1; c <= col2; ++c) {
      ColorChanges += Get(row, c) != std::pair<unsigned, unsigned>{back, fore};
      if (back == 0 && fore == 0)
        colors_.erase({row, c});
      else
        colors_[{row, c}] = {back, fore};
    }
  }
  unsigned CellBackColor(int32_t row, int32_t col) const override { return Get(row, col).first; }
  unsigned CellForeColor(int32_t row, int32_t col) const override { return Get(row, col).second; }
  void ClearCellColors() override { colors_.clear(); }
  // Cells that carry a colour of their own.
  size_t PaintedCells() const { return colors_.size(); }
  // Cells whose colours SetCellColors changed (each would be painted again).
  int ColorChanges = 0;

 private:
  std::pair<unsigned, unsigned> Get(int32_t r, int32_t c) const {
    auto it = colors_.find({r, c});
    return it == colors_.end() ? std::pair<unsigned, unsigned>{0, 0} : it->second;
  }
  std::shared_ptr<const platform::GridSource> src_;
  std::map<std::pair<int32_t, int32_t>, std::pair<unsigned, unsigned>> colors_;
  bool redraw_ = true, held_ = false;
  int32_t row_ = 0, col_ = 0, top_ = 0, left_ = 0;
};

}  // namespace grid_test
