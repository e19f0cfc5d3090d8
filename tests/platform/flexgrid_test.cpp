// The grid control on screen (offscreen): the rows it maps, what it reads
// from its source, what the model hands the view, and the pictures of its
// cells.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTest>
#include <functional>
#include <memory>

#include "platform/flexgrid.h"
#include "platform/forms.h"

namespace {

using platform::FlexGrid;
using platform::GridAlign;

// A grid laid out as a select table: rows 0-5 fixed, row 5 the only title
// line, data from row 7; counts every cell text it hands out.
class CountingSource : public platform::GridSource {
 public:
  CountingSource(int32_t dataRows, int32_t cols) : cols_(cols) {
    const int32_t rows = 7 + dataRows;
    cells_.resize(static_cast<size_t>(rows) * cols);
    heights_.assign(rows, 240);
    for (int32_t r : {0, 1, 2, 3, 4, 6}) heights_[r] = 0;
    for (int32_t c = 0; c < cols; ++c) At(5, c) = "Col" + std::to_string(c);
    for (int32_t r = 7; r < rows; ++r)
      for (int32_t c = 0; c < cols; ++c) At(r, c) = std::to_string(r) + ":" + std::to_string(c);
    widths_.assign(cols, 900);
    widths_[0] = widths_[1] = 0;
    align_.assign(cols, GridAlign::LeftTop);
  }
  int32_t Rows() const override { return static_cast<int32_t>(heights_.size()); }
  int32_t Cols() const override { return cols_; }
  std::string_view Text(int32_t r, int32_t c) const override {
    ++reads;
    return cells_[static_cast<size_t>(r) * cols_ + c];
  }
  int32_t RowHeight(int32_t r) const override { return heights_[r]; }
  int32_t ColWidth(int32_t c) const override { return widths_[c]; }
  GridAlign ColAlignment(int32_t c) const override { return align_[c]; }
  int32_t FixedRows() const override { return 6; }
  int32_t FixedCols() const override { return 2; }
  double FontSize() const override { return font; }
  uint64_t Stamp() const override { return stamp; }

  std::string& At(int32_t r, int32_t c) { return cells_[static_cast<size_t>(r) * cols_ + c]; }
  std::vector<int32_t> heights_, widths_;
  std::vector<GridAlign> align_;
  mutable long reads = 0;
  uint64_t stamp = 1;
  double font = 9;

 private:
  int32_t cols_;
  std::vector<std::string> cells_;
};

class FlexGridTest : public ::testing::Test {
 protected:
  void Show(FlexGrid& g) {
    g.resize(600, 400);
    g.show();
    QApplication::processEvents();
  }
  static QVariant Role(FlexGrid& g, int viewRow, int col, int role) {
    return g.model()->index(viewRow, col).data(role);
  }
};

TEST_F(FlexGridTest, ThirtyTwoThousandRowsReadOnlyTheCellsInView) {
  auto src = std::make_shared<CountingSource>(32000, 12);
  for (int32_t r = 7; r < src->Rows(); r += 4) src->heights_[r] = 0;  // a quarter not selected
  FlexGrid g;
  g.SetSource(src);
  Show(g);

  EXPECT_EQ(g.model()->rowCount(), 24000);
  EXPECT_EQ(g.GridRowAt(0), 8);
  EXPECT_EQ(g.GridRowAt(23999), 32006);
  EXPECT_EQ(g.ViewRowOf(11), -1);  // hidden rows never reach the view
  // Painting reads the cells in view, not the grid.
  EXPECT_GT(src->reads, 0);
  EXPECT_LT(src->reads, 3000);
  EXPECT_EQ(g.model()->headerData(3, Qt::Horizontal).toString(), "Col3");
  EXPECT_TRUE(g.isColumnHidden(0));
  EXPECT_TRUE(g.isColumnHidden(1));
  EXPECT_FALSE(g.isColumnHidden(2));
}

// A column as wide as the table asks for its characters (font size x 15
// twips each) shows a value of that many characters whole, not cut to "...".
TEST_F(FlexGridTest, AValueAsLongAsItsColumnShowsWhole) {
  struct Case {
    double font;
    const char* value;
  } const cases[] = {{8, "KOR"}, {8, "05001"}, {9, "Smith"}, {13, "KOR"}, {13, "05001"}, {13, "1/2/1934"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " at " + std::to_string(c.font));
    auto src = std::make_shared<CountingSource>(3, 4);
    src->font = c.font;
    const int32_t chars = static_cast<int32_t>(std::string(c.value).size());
    src->widths_[2] = static_cast<int32_t>(c.font * chars * 15 + 0.5);
    for (int32_t r = 7; r < src->Rows(); ++r) src->At(r, 2) = c.value;
    FlexGrid g;
    g.SetSource(src);
    Show(g);
    EXPECT_LE(static_cast<QAbstractItemView&>(g).sizeHintForColumn(2), g.columnWidth(2));
  }
}

// A new font and new column widths (a font step on a large select table):
// the view is laid out when the reload returns, before any event runs, and
// the event loop then paints it once, not once more for every row and
// column the headers resized, nor again when the scroll bars are placed
// anew for the font. Rows of another height keep theirs in the new font,
// and a row back at the common height takes the new one.
TEST_F(FlexGridTest, ANewFontLaysTheViewOutAtOnceAndPaintsItOnce) {
  auto src = std::make_shared<CountingSource>(30000, 12);
  src->heights_[9] = 480;
  FlexGrid g;
  g.SetSource(src);
  Show(g);
  struct Paints : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      n += e->type() == QEvent::Paint;
      return false;
    }
  } paints, barPaints;
  g.viewport()->installEventFilter(&paints);
  g.verticalScrollBar()->installEventFilter(&barPaints);
  const std::vector<std::pair<double, std::vector<std::pair<int32_t, int32_t>>>> steps = {
      {13.0, {{10, 720}, {30006, 480}}},  // row 9 stays at 480
      {7.0, {{9, 240}, {11, 360}}},
      {9.0, {}},
  };
  for (const auto& [font, heights] : steps) {
    SCOPED_TRACE(font);
    src->font = font;
    for (const auto& [row, twips] : heights) src->heights_[row] = twips;
    for (int32_t c = 2; c < src->Cols(); ++c) src->widths_[c] = static_cast<int32_t>(font * 8 * 15);
    ++src->stamp;
    g.Reload();
    const int rowsMax = g.verticalScrollBar()->maximum(), colsMax = g.horizontalScrollBar()->maximum();
    paints.n = barPaints.n = 0;
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(g.verticalScrollBar()->maximum(), rowsMax);
    EXPECT_EQ(g.horizontalScrollBar()->maximum(), colsMax);
    for (int32_t r : {7, 9, 10, 11, 12, 30006})
      EXPECT_EQ(g.rowHeight(g.ViewRowOf(r)), g.RowPixels(src->heights_[r])) << "row " << r;
    EXPECT_EQ(paints.n, 1);
    EXPECT_LE(barPaints.n, 1);
  }
}

TEST_F(FlexGridTest, AlignmentTextAndColoursThroughTheModel) {
  auto src = std::make_shared<CountingSource>(20, 5);
  src->align_[3] = GridAlign::RightTop;
  src->At(8, 2) = "Jos\xe9";  // code page 1252 e acute
  FlexGrid g;
  g.SetSource(src);

  EXPECT_EQ(Role(g, 1, 2, Qt::DisplayRole).toString(), QString::fromUtf8("Jos\xc3\xa9"));
  EXPECT_EQ(Role(g, 0, 3, Qt::TextAlignmentRole).toInt(), static_cast<int>(Qt::AlignRight | Qt::AlignTop));
  EXPECT_EQ(Role(g, 0, 2, Qt::TextAlignmentRole).toInt(), static_cast<int>(Qt::AlignLeft | Qt::AlignTop));

  g.SetCellColors(8, 2, 4, 0xC0C0C0, 0x0000FF);
  g.SetCellColors(8, 3, 3, 0xA096FA, 0);
  EXPECT_EQ(Role(g, 1, 2, Qt::BackgroundRole).value<QBrush>().color(), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(Role(g, 1, 2, Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
  EXPECT_EQ(Role(g, 1, 3, Qt::BackgroundRole).value<QBrush>().color(), QColor(0xFA, 0x96, 0xA0));
  EXPECT_FALSE(Role(g, 1, 3, Qt::ForegroundRole).isValid());  // 0: the grid's own colour
  EXPECT_FALSE(Role(g, 2, 2, Qt::BackgroundRole).isValid());
  EXPECT_EQ(g.CellBackColor(8, 4), 0xC0C0C0u);

  g.SetCellColors(8, 2, 4, 0, 0);
  EXPECT_FALSE(Role(g, 1, 2, Qt::BackgroundRole).isValid());
  EXPECT_EQ(g.CellBackColor(8, 4), 0u);
  // Fixed columns are painted like the header.
  EXPECT_TRUE(Role(g, 1, 0, Qt::BackgroundRole).isValid());
}

// The item painting every view has: what the grid's cells must look like.
class StyleCells : public QStyledItemDelegate {
 public:
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    ++cells;
    QStyledItemDelegate::paint(p, o, i);
  }
  mutable int64_t cells = 0;
};

// Pixels that differ between two pictures of one size (every pixel when the
// sizes differ), with the first one for the message.
std::pair<int64_t, QPoint> Differences(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return {int64_t(a.width()) * a.height() + 1, QPoint(-1, -1)};
  int64_t n = 0;
  QPoint first(-1, -1);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y) && n++ == 0) first = QPoint(x, y);
  return {n, first};
}

// The grid draws its cells itself where it can: every picture is the one the
// view's own item painting gives, pixel for pixel, over a table of fonts,
// widths that cut texts, alignments, colours, code page 1252 texts, empty
// cells, scrolling, a disabled grid, the focus cell, other styles, and texts
// the style keeps drawing (line breaks, control characters).
TEST_F(FlexGridTest, CellsPaintExactlyAsTheItemStyleDoes) {
  const char* const samples[] = {"Smith", "Jos\xe9 Mar\xed" "a", "\x80 12.50", "\x93Quoted\x94 \x85 ok", "",
                                 "Van der Berg-Oppenheimer of Springfield", "05001", "1/2/1934", "W",
                                 "Stra\xdf" "e \xbd \xe6\xf8\xe5 \x8a\x9c", "  lead and trail  ", "iiiiiiiiiiiiiiiiiiii"};
  // The columns: two fixed ones, then widths that show texts whole, cut them
  // mid-letter, leave room for one letter or none.
  const std::vector<int32_t> widths = {500, 700, 900, 300, 1500, 130, 1, 640, 2000, 45};
  auto sheet = [&] {
    auto src = std::make_shared<CountingSource>(40, static_cast<int32_t>(widths.size()));
    src->widths_ = widths;
    for (int32_t r = 7; r < src->Rows(); ++r)
      for (int32_t c = 0; c < src->Cols(); ++c)
        src->At(r, c) = samples[static_cast<size_t>(r * 5 + c * 3) % std::size(samples)];
    src->align_[4] = src->align_[5] = src->align_[8] = GridAlign::RightTop;
    return src;
  };
  auto colours = [](FlexGrid& g) {
    g.SetCellColors(8, 2, 4, 0xC0C0C0, 0x0000FF);
    g.SetCellColors(9, 5, 8, 0, 0x008000);
    g.SetCellColors(10, 0, 1, 0x00FFFF, 0);  // over the fixed colour
    g.SetCellColors(11, 3, 3, 0xA096FA, 0xFFFFFF);
  };
  std::unique_ptr<QWidget> other;  // a window to take the activation
  // A widget does not own the style it is given: this one outlives every grid.
  const std::unique_ptr<QStyle> windows(QStyleFactory::create("Windows"));
  struct Case {
    const char* what;
    double font;
    std::function<void(CountingSource&)> source;
    std::function<void(CountingSource&, FlexGrid&)> grid;  // once shown
    // Cells the style still draws (-1: all of them). The grid has the focus,
    // and its current cell (row 8, column 2 unless moved) the focus look.
    int64_t styleCells;
  } const cases[] = {
      {"9 point", 9, {}, {}, 1},
      {"8 point", 8, {}, {}, 1},
      {"13 point", 13, {}, {}, 1},
      {"20 point in rows lower than the text", 20,
       [](CountingSource& s) {
         for (int32_t r = 7; r < s.Rows(); ++r) s.heights_[r] = 120;
       }, {}, 1},
      {"tall rows of mixed heights", 9,
       [](CountingSource& s) {
         for (int32_t r = 7; r < s.Rows(); r += 2) s.heights_[r] = 600;
       }, {}, 1},
      {"10.5 point, every column wide", 10.5, [](CountingSource& s) { s.widths_.assign(s.widths_.size(), 3000); },
       {}, 1},
      {"scrolled right and down", 9, {},
       [](CountingSource&, FlexGrid& g) {
         g.SetLeftCol(4);
         g.SetTopRow(12);
         g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->value() + 7);
       }, 0},
      {"painted at 9 point, then at 12", 9, {},
       [](CountingSource& s, FlexGrid& g) {
         g.grab();
         s.font = 12;
         ++s.stamp;
         g.Reload();
       }, 1},
      {"disabled", 9, {}, [](CountingSource&, FlexGrid& g) { g.setEnabled(false); }, 0},
      {"another window active, with a colour of its own", 9, {},
       [&other](CountingSource&, FlexGrid& g) {
         QPalette pal = g.palette();
         pal.setColor(QPalette::Inactive, QPalette::Text, QColor(0, 100, 0));
         g.setPalette(pal);
         other = std::make_unique<QWidget>();
         other->resize(50, 50);
         other->show();
         other->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
         ASSERT_FALSE(g.isActiveWindow());
       }, 0},
      {"line breaks and control characters", 9,
       [](CountingSource& s) {
         s.At(7, 2) = "two\nlines";
         s.At(7, 3) = "tab\tstop";
         s.At(8, 7) = "\x81 undefined";
       }, {}, 4},
      {"the focus cell elsewhere", 9, {}, [](CountingSource&, FlexGrid& g) { g.SetCurrentCell(9, 3); }, 1},
      {"the current cell without the focus", 9, {}, [](CountingSource&, FlexGrid& g) { g.clearFocus(); }, 0},
      {"Windows style", 9, {}, [&windows](CountingSource&, FlexGrid& g) { g.setStyle(windows.get()); }, 1},
      {"a style sheet", 9, {}, [](CountingSource&, FlexGrid& g) { g.setStyleSheet("QTableView { background: #ffe; }"); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto src = sheet();
    src->font = c.font;
    if (c.source) c.source(*src);
    FlexGrid g;
    g.SetSource(src);
    g.resize(560, 330);
    g.show();
    g.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    g.setFocus();
    ASSERT_TRUE(g.hasFocus());
    g.SetCurrentCell(8, 2);
    colours(g);
    QApplication::processEvents();
    if (c.grid) c.grid(*src, g);
    if (::testing::Test::HasFatalFailure()) return;
    QApplication::processEvents();

    auto* cells = dynamic_cast<platform::FlexGridCells*>(g.itemDelegate());
    ASSERT_NE(cells, nullptr);
    StyleCells style;
    g.setItemDelegate(&style);
    const QImage want = g.grab().toImage();
    g.setItemDelegate(cells);
    const int64_t before = cells->StyleCells();
    const QImage got = g.grab().toImage();
    // A second paint draws from the kept layouts.
    const QImage again = g.grab().toImage();

    ASSERT_GT(style.cells, 20);
    for (const QImage* picture : {&got, &again}) {
      const auto [n, at] = Differences(want, *picture);
      EXPECT_EQ(n, 0) << "first at " << at.x() << "," << at.y();
    }
    const int64_t drawnByStyle = (cells->StyleCells() - before) / 2;
    EXPECT_EQ(drawnByStyle, c.styleCells < 0 ? style.cells : c.styleCells);
    other.reset();
  }
}

// What a widget painted, as its paint events arrive.
class PaintLog : public QObject {
 public:
  explicit PaintLog(QWidget* w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      painted += static_cast<QPaintEvent*>(e)->region();
      ++paints;
    }
    return false;
  }
  void Clear() {
    painted = QRegion();
    paints = 0;
  }
  QRegion painted;
  int paints = 0;
};

// A reload after the owner changed the grid repaints the cells in view whose
// texts changed and the header only when its texts did; a paint that showed
// texts no reload had seen makes the next reload repaint every row in view.
TEST_F(FlexGridTest, AReloadRepaintsTheCellsWhoseTextsChangedAndTheHeaderWhenItsTextsDid) {
  auto src = std::make_shared<CountingSource>(60, 6);
  FlexGrid g;
  g.SetSource(src);
  Show(g);
  PaintLog rows(g.viewport()), head(g.horizontalHeader()->viewport());
  auto reload = [&] {
    ++src->stamp;
    g.Reload();
    rows.Clear();
    head.Clear();
    QApplication::processEvents();
  };
  auto rowRect = [&](int32_t row) {
    const int v = g.ViewRowOf(row);
    return QRect(0, g.rowViewportPosition(v), g.viewport()->width(), g.rowHeight(v));
  };
  auto cellRect = [&](int32_t row, int col) {
    const int v = g.ViewRowOf(row);
    return QRect(g.columnViewportPosition(col), g.rowViewportPosition(v), g.columnWidth(col), g.rowHeight(v));
  };
  reload();  // the first reload after the reset knows nothing of the screen
  ASSERT_FALSE(g.RowIsVisible(60));

  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::pair<int32_t, int>> repainted;  // the cells (row, column) repainted
  } const cases[] = {
      {"nothing changed", [] {}, {}},
      {"a shown cell", [&] { src->At(10, 3) = "changed"; }, {{10, 3}}},
      {"two cells of a row and one of another",
       [&] {
         src->At(11, 2) = "two";
         src->At(11, 5) = "five";
         src->At(13, 4) = "four";
       },
       {{11, 2}, {11, 5}, {13, 4}}},
      {"a cell of a hidden column", [&] { src->At(12, 1) = "hidden"; }, {}},
      {"a row out of view", [&] { src->At(60, 2) = "far"; }, {}},
      {"a cell set back", [&] { src->At(10, 3) = "10:3"; }, {{10, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    reload();
    QRegion expected;
    for (const auto& [r, col] : c.repainted) expected += cellRect(r, col);
    EXPECT_EQ(rows.painted, expected);
    EXPECT_EQ(head.paints, 0);
  }
  EXPECT_EQ(Role(g, g.ViewRowOf(10), 3, Qt::DisplayRole).toString(), "10:3");

  // A new title: the header shows it.
  src->At(5, 4) = "Title";
  reload();
  EXPECT_GT(head.paints, 0);
  EXPECT_EQ(g.model()->headerData(4, Qt::Horizontal).toString(), "Title");

  // Changed without a word to the control and painted, then set back before
  // the reload: the screen shows the change, so the row is repainted.
  src->At(14, 2) = "unseen";
  ++src->stamp;
  g.viewport()->repaint();
  src->At(14, 2) = "14:2";
  reload();
  EXPECT_TRUE((QRegion(rowRect(14)) - rows.painted).isEmpty());
  EXPECT_EQ(Role(g, g.ViewRowOf(14), 2, Qt::DisplayRole).toString(), "14:2");
}

// The header of two lines is told of every change of what it shows, however
// the characters move between its lines and columns, and of no other.
TEST_F(FlexGridTest, AReloadTellsTheHeaderOfEveryChangeOfItsTwoLines) {
  auto src = std::make_shared<CountingSource>(20, 6);
  src->heights_[4] = 240;
  src->At(4, 2) = "Birth";
  src->At(5, 2) = "Date";
  src->At(4, 3) = "";
  src->At(5, 3) = "Age";
  FlexGrid g;
  g.SetSource(src);
  Show(g);
  PaintLog head(g.horizontalHeader()->viewport());
  auto reload = [&] {
    ++src->stamp;
    g.Reload();
    head.Clear();
    QApplication::processEvents();
  };
  reload();

  struct Case {
    const char* what;
    std::function<void()> change;
    bool told;
    const char* column2;  // what column 2 shows after it
  } const cases[] = {
      {"nothing changed", [] {}, false, "Birth\nDate"},
      {"a data cell", [&] { src->At(8, 2) = "changed"; }, false, "Birth\nDate"},
      {"a letter moved to the next line", [&] {
         src->At(4, 2) = "Birt";
         src->At(5, 2) = "hDate";
       }, true, "Birt\nhDate"},
      {"a line moved to the next column", [&] {
         src->At(5, 2) = "";
         src->At(4, 3) = "hDate";
       }, true, "Birt\n"},
      {"the same texts set again", [&] {
         src->At(4, 2) = std::string("Birt");
         src->At(4, 3) = std::string("hDate");
       }, false, "Birt\n"},
      {"set back", [&] {
         src->At(4, 2) = "Birth";
         src->At(5, 2) = "Date";
         src->At(4, 3) = "";
       }, true, "Birth\nDate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    reload();
    EXPECT_EQ(head.paints > 0, c.told);
    EXPECT_EQ(g.model()->headerData(2, Qt::Horizontal).toString(), c.column2);
  }
}

// Colours set or cleared repaint the cells whose colours really changed,
// however the change was made; a clear with the same colours set straight
// back (as a load marks its row again) repaints nothing.
TEST_F(FlexGridTest, CellColoursRepaintOnlyTheCellsWhoseColoursChanged) {
  auto src = std::make_shared<CountingSource>(60, 6);
  FlexGrid g;
  g.SetSource(src);
  Show(g);
  PaintLog rows(g.viewport());
  auto cellRect = [&](int32_t row, int32_t col) { return g.visualRect(g.model()->index(g.ViewRowOf(row), col)); };
  auto mark = [&] {
    g.SetCellColors(10, 2, 3, 0xC0C0C0, 0);
    g.SetCellColors(10, 4, 5, 0xA096FA, 0x0000FF);
  };
  // The check of cleared colours runs from the event loop, then the paints
  // it asks for.
  auto settle = [] {
    QApplication::processEvents();
    QApplication::processEvents();
  };
  mark();
  settle();

  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::pair<int32_t, int32_t>> repainted;  // the cells (row, column) repainted
  } const cases[] = {
      {"the same colours set again", mark, {}},
      {"cleared and set straight back", [&] { g.ClearCellColors(); mark(); }, {}},
      {"cleared and set back but one cell", [&] {
         g.ClearCellColors();
         mark();
         g.SetCellColors(10, 5, 5, 0xC0C0C0, 0x00FF00);
       }, {{10, 5}}},
      {"cleared and another row marked", [&] {
         g.ClearCellColors();
         g.SetCellColors(12, 3, 3, 0xC0C0C0, 0);
       }, {{10, 2}, {10, 3}, {10, 4}, {10, 5}, {12, 3}}},
      {"more cells of a marked row", [&] { g.SetCellColors(12, 2, 4, 0xC0C0C0, 0); }, {{12, 2}, {12, 4}}},
      {"cleared twice", [&] {
         g.ClearCellColors();
         g.ClearCellColors();
       }, {{12, 2}, {12, 3}, {12, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rows.Clear();
    c.change();
    settle();
    QRegion expected;
    for (const auto& [r, col] : c.repainted) expected += cellRect(r, col);
    // Qt may widen what it repaints to the cells' row and its grid lines;
    // no other row is repainted and every changed cell is.
    EXPECT_TRUE((expected - rows.painted).isEmpty());
    QRegion rowsOfCells;
    for (const auto& [r, col] : c.repainted)
      rowsOfCells += QRect(0, cellRect(r, col).y(), g.viewport()->width(), cellRect(r, col).height()).adjusted(0, -2, 0, 2);
    EXPECT_TRUE((rows.painted - rowsOfCells).isEmpty());
    if (c.repainted.empty()) {
      EXPECT_EQ(rows.paints, 0);
    }
  }
  EXPECT_EQ(g.CellBackColor(12, 3), 0u);
  EXPECT_FALSE(Role(g, g.ViewRowOf(12), 3, Qt::BackgroundRole).isValid());
}

TEST_F(FlexGridTest, HiddenRowsAndColumnsAndTheHeaderLines) {
  auto src = std::make_shared<CountingSource>(10, 5);
  src->heights_[9] = 0;
  src->widths_[3] = 0;
  FlexGrid g;
  g.SetSource(src);
  Show(g);
  EXPECT_EQ(g.model()->rowCount(), 9);
  EXPECT_TRUE(g.isColumnHidden(3));
  EXPECT_FALSE(g.RowIsVisible(9));
  EXPECT_FALSE(g.ColIsVisible(3));

  // A second header line: row 4 shown.
  src->heights_[4] = 240;
  src->At(4, 2) = "Birth";
  src->At(5, 2) = "Date";
  src->heights_[9] = 240;
  src->widths_[3] = 900;
  g.RowsChanged(4, 9);
  EXPECT_EQ(g.model()->rowCount(), 10);
  EXPECT_FALSE(g.isColumnHidden(3));
  EXPECT_EQ(g.model()->headerData(2, Qt::Horizontal).toString(), "Birth\nDate");
  EXPECT_TRUE(g.RowIsVisible(4));  // header lines never scroll away

  // Text only: the rows keep their places.
  src->At(10, 2) = "new";
  g.RowsChanged(10, 10);
  EXPECT_EQ(Role(g, 3, 2, Qt::DisplayRole).toString(), "new");
}

TEST_F(FlexGridTest, TopRowLeftColumnAndCurrentCell) {
  auto src = std::make_shared<CountingSource>(200, 30);
  for (int32_t r = 50; r < 60; ++r) src->heights_[r] = 0;
  FlexGrid g;
  g.SetSource(src);
  Show(g);
  EXPECT_EQ(g.TopRow(), 7);
  EXPECT_TRUE(g.RowIsVisible(8));
  EXPECT_FALSE(g.RowIsVisible(150));

  g.SetTopRow(150);
  EXPECT_EQ(g.TopRow(), 150);
  EXPECT_TRUE(g.RowIsVisible(151));
  EXPECT_FALSE(g.RowIsVisible(8));
  g.SetTopRow(52);  // hidden: the next shown row comes to the top
  EXPECT_EQ(g.TopRow(), 60);
  g.SetTopRow(206);  // the last row cannot be the top of a full view
  EXPECT_LT(g.TopRow(), 206);
  EXPECT_TRUE(g.RowIsVisible(206));

  EXPECT_FALSE(g.ColIsVisible(15));
  g.SetLeftCol(15);
  EXPECT_TRUE(g.ColIsVisible(15));
  EXPECT_EQ(g.LeftCol(), 15);
  EXPECT_FALSE(g.ColIsVisible(2));

  // Setting the current cell from code does not scroll.
  g.SetTopRow(100);
  g.SetCurrentCell(10, 4);
  EXPECT_EQ(g.TopRow(), 100);
  EXPECT_EQ(g.Row(), 10);
  EXPECT_EQ(g.Col(), 4);
  EXPECT_EQ(g.currentIndex().row(), g.ViewRowOf(10));
  // The user's click moves it.
  g.setCurrentIndex(g.model()->index(g.ViewRowOf(120), 6));
  EXPECT_EQ(g.Row(), 120);
  EXPECT_EQ(g.Col(), 6);
}

TEST_F(FlexGridTest, RedrawOffHoldsTheReloadAndAChangedSourceCatchesUp) {
  auto src = std::make_shared<CountingSource>(10, 4);
  FlexGrid g;
  g.SetSource(src);
  Show(g);
  ASSERT_EQ(g.model()->rowCount(), 10);

  g.SetRedraw(false);
  src->heights_[8] = 0;
  g.Reload();
  EXPECT_EQ(g.model()->rowCount(), 10);
  g.SetRedraw(true);
  EXPECT_EQ(g.model()->rowCount(), 9);

  // Changed without a word to the control: the next paint notices.
  src->heights_[10] = 0;
  ++src->stamp;
  g.viewport()->repaint();
  QApplication::processEvents();
  EXPECT_EQ(g.model()->rowCount(), 8);

  // A source that shrank behind the control's back is never read past its end.
  src->heights_.resize(12);
  g.viewport()->repaint();
  EXPECT_FALSE(Role(g, 7, 2, Qt::DisplayRole).isValid());
}

}  // namespace
