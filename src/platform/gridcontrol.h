#pragma once
// The grid control (a flex grid: fixed rows and columns, cell colours) as
// the layers below the windows see it. The cells and the layout of a grid belong to its owner
// and are read through a GridSource; the control shows them, keeps what
// only a screen has (cell colours, the current cell, the rows and columns
// in view) and is told when the owner changed something.
//
// Rows and columns are numbered as in the source, fixed ones included.
// A row or column of height/width 0 is hidden. Colours are 0x00BBGGRR;
// a cell colour of 0 means the grid's own colour.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class GridAlign { LeftTop, RightTop };

// The cells and layout of one grid, owned elsewhere. A control keeps no copy
// of the cells: it asks for the text of the cells it paints.
class GridSource {
 public:
  virtual ~GridSource() = default;
  virtual int32_t Rows() const = 0;
  virtual int32_t Cols() const = 0;
  // Code page 1252 bytes; row and column must exist. Valid until the owner
  // changes the grid.
  virtual std::string_view Text(int32_t row, int32_t col) const = 0;
  virtual int32_t RowHeight(int32_t row) const = 0;  // twips
  virtual int32_t ColWidth(int32_t col) const = 0;   // twips
  virtual GridAlign ColAlignment(int32_t col) const = 0;
  // Rows 0 .. FixedRows-1 stay in place while the rest scrolls.
  virtual int32_t FixedRows() const = 0;
  virtual int32_t FixedCols() const = 0;
  virtual double FontSize() const = 0;  // points
  // Changes whenever the owner may have changed anything; 0 = not known.
  // A control that finds it changed since its last Reload reloads on its own.
  virtual uint64_t Stamp() const { return 0; }
};

class GridControl {
 public:
  virtual ~GridControl() = default;

  // The grid to show; nullptr shows nothing. The control shares ownership of
  // the source, so a source outlives every control showing it.
  virtual void SetSource(std::shared_ptr<const GridSource> source) = 0;
  virtual const GridSource* Source() const = 0;

  // Reads the shape, row heights, column widths, alignment, fixed rows and
  // columns and the font size again. Cell colours of rows that no longer
  // exist are dropped. The current cell and the top row stay where they are
  // when those rows still exist.
  virtual void Reload() = 0;
  // The text of rows first..last changed (heights and shape did not).
  virtual void RowsChanged(int32_t first, int32_t last) = 0;
  // Redraw off holds every repaint and Reload back until it is on again;
  // turning it on reloads once when anything was held.
  virtual void SetRedraw(bool on) = 0;
  virtual bool Redraw() const = 0;

  // The current cell (Row and Col).
  virtual void SetCurrentCell(int32_t row, int32_t col) = 0;
  virtual int32_t Row() const = 0;
  virtual int32_t Col() const = 0;

  // The first scrolling row and column in view. Setting one that is hidden
  // takes the next shown one; the control may stop short of it at the end.
  virtual void SetTopRow(int32_t row) = 0;
  virtual int32_t TopRow() const = 0;
  virtual void SetLeftCol(int32_t col) = 0;
  virtual int32_t LeftCol() const = 0;
  // Whether the row / column is shown and wholly inside the view.
  virtual bool RowIsVisible(int32_t row) const = 0;
  virtual bool ColIsVisible(int32_t col) const = 0;

  // Paints the cells col1..col2 of a row (the highlight of a selection).
  virtual void SetCellColors(int32_t row, int32_t col1, int32_t col2, unsigned back,
                             unsigned fore) = 0;
  virtual unsigned CellBackColor(int32_t row, int32_t col) const = 0;
  virtual unsigned CellForeColor(int32_t row, int32_t col) const = 0;
  // Every cell back to the grid's own colours.
  virtual void ClearCellColors() = 0;

  // What the source says, for callers that hold only the control.
  int32_t Rows() const { return Source() ? Source()->Rows() : 0; }
  int32_t Cols() const { return Source() ? Source()->Cols() : 0; }
  std::string Text(int32_t row, int32_t col) const { return std::string(Source()->Text(row, col)); }
  int32_t RowHeight(int32_t row) const { return Source()->RowHeight(row); }
  int32_t ColWidth(int32_t col) const { return Source()->ColWidth(col); }
  GridAlign ColAlignment(int32_t col) const { return Source()->ColAlignment(col); }
  int32_t FixedRows() const { return Source() ? Source()->FixedRows() : 0; }
  int32_t FixedCols() const { return Source() ? Source()->FixedCols() : 0; }
  double FontSize() const { return Source() ? Source()->FontSize() : 0; }
};

// Holds a control's redraw off for as long as it lives (nullptr: nothing).
class RedrawHold {
 public:
  explicit RedrawHold(GridControl* c) : c_(c), was_(c && c->Redraw()) {
    if (c_) c_->SetRedraw(false);
  }
  ~RedrawHold() {
    if (c_ && was_) c_->SetRedraw(true);
  }
  RedrawHold(const RedrawHold&) = delete;
  RedrawHold& operator=(const RedrawHold&) = delete;

 private:
  GridControl* c_;
  bool was_;
};

}  // namespace platform
