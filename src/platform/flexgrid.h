#pragma once
// The grid control on screen: a table view over a GridSource. The model
// maps the shown rows of the source to view rows (hidden rows never reach
// Qt, so hiding 30,000 rows costs one pass over the heights) and asks the
// source for the text of the cells it paints; it keeps no copy of the cells.
//
// Shown fixed rows (rows below FixedRows whose height is above 0) form the
// column headers, one line each; the other shown rows scroll. Fixed columns
// are painted in the button colour. Hidden columns (width 0) are hidden
// view columns.
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gridcontrol.h"

class QTextLayout;

namespace platform {

class FlexGridModel;

// Paints the grid's cells. A cell is a fill and one line of text, and the
// style lays that text out three times for every paint (to size it, to elide
// it and to draw it). A cell the style would draw from just those is drawn
// here as the style draws it, from one layout kept for the next paint of the
// same text at the same width; any other cell, and any other style than the
// ones whose drawing this repeats, is drawn by the style.
class FlexGridCells : public QStyledItemDelegate {
 public:
  explicit FlexGridCells(QObject* parent = nullptr);
  ~FlexGridCells() override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // How many cells were handed to the style to draw.
  int64_t StyleCells() const { return styleCells_; }

 private:
  struct Layouts;
  const QTextLayout* Layout(const QString& text, const QFont& font, int width, Qt::Alignment align) const;

  std::unique_ptr<Layouts> layouts_;
  mutable int64_t styleCells_ = 0;
};

class FlexGrid : public QTableView, public GridControl {
  Q_OBJECT
 public:
  explicit FlexGrid(QWidget* parent = nullptr);
  ~FlexGrid() override;

  void SetSource(std::shared_ptr<const GridSource> source) override;
  const GridSource* Source() const override;
  void Reload() override;
  void RowsChanged(int32_t first, int32_t last) override;
  void SetRedraw(bool on) override;
  bool Redraw() const override { return redraw_; }

  void SetCurrentCell(int32_t row, int32_t col) override;
  int32_t Row() const override { return curRow_; }
  int32_t Col() const override { return curCol_; }
  void SetTopRow(int32_t row) override;
  int32_t TopRow() const override;
  void SetLeftCol(int32_t col) override;
  int32_t LeftCol() const override;
  bool RowIsVisible(int32_t row) const override;
  bool ColIsVisible(int32_t col) const override;

  void SetCellColors(int32_t row, int32_t col1, int32_t col2, unsigned back, unsigned fore) override;
  unsigned CellBackColor(int32_t row, int32_t col) const override;
  unsigned CellForeColor(int32_t row, int32_t col) const override;
  void ClearCellColors() override;

  // The view row showing a source row (-1 when the row is hidden or fixed),
  // and the source row of a view row (-1 when out of range).
  int ViewRowOf(int32_t gridRow) const;
  int32_t GridRowAt(int viewRow) const;
  // Pixel height of a shown row of so many twips at the present font.
  int RowPixels(int32_t twips) const;

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  bool viewportEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 private:
  void ApplyLayout();
  void RestoreCurrent();
  void LayoutNow() const;
  // After a reload that kept the shape: repaints the rows in view whose
  // texts differ from what they showed, and the header when its texts did.
  void RepaintChanges();
  void ForgetShownIfStale(bool header);
  // Repaints the cells cleared by ClearCellColors whose colours are not the
  // ones they showed.
  void FlushClearedColors();

  FlexGridModel* model_;
  bool redraw_ = true;
  bool held_ = false;           // a Reload waits for redraw on
  bool reloadQueued_ = false;   // a Reload for a changed source is on its way
  bool programmatic_ = false;   // the current cell is being set by code
  int32_t curRow_ = 0, curCol_ = 0;
  uint64_t loadedStamp_ = 0;
  // View rows sized to another height than the default, ascending.
  std::vector<int> oddRows_;
  // What the screen shows as of the last reload (valid while no paint found
  // the source changed since): each source row in view with the hashes of
  // its cells' texts, the columns' hash and the header's texts (as bytes).
  std::unordered_map<int32_t, std::vector<uint64_t>> shownRows_;
  uint64_t shownColumns_ = 0;
  std::string shownHead_;
  bool headKnown_ = false;
  // Cells whose colours were cleared since the last FlushClearedColors, with
  // the colours they showed, and whether that check is on its way.
  std::unordered_map<uint64_t, std::pair<unsigned, unsigned>> clearedColors_;
  bool colorCheckQueued_ = false;
};

}  // namespace platform
