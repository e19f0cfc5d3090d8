#include "platform/flexgrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCache>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/forms.h"
#include "platform/text.h"

namespace platform {

namespace {
uint64_t CellKey(int32_t row, int32_t col) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
}
}  // namespace

// Laid-out cell texts, per text, width and side, at one font.
struct FlexGridCells::Layouts {
  struct Key {
    QString text;
    int width;
    bool right;
    bool operator==(const Key& o) const { return width == o.width && right == o.right && text == o.text; }
    friend size_t qHash(const Key& k, size_t seed) {
      return qHash(k.text, seed) ^ (static_cast<size_t>(k.width) << 1 | static_cast<size_t>(k.right));
    }
  };
  struct Entry {
    std::unique_ptr<QTextLayout> layout;  // null: the style draws this text
  };
  QFont font;
  // Some times the cells in view of a large grid; a scroll past them lays
  // texts out again.
  QCache<Key, Entry> cache{2000};
};

namespace {

// The styles whose item drawing is the common one the cells repeat: the
// text's margin in them, or -1 for any other style.
int TextMargin(const QStyle* style, const QWidget* w) {
  const char* name = style->metaObject()->className();
  if (std::strcmp(name, "QFusionStyle") != 0 && std::strcmp(name, "QWindowsStyle") != 0) return -1;
  return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
}

// A cell with nothing but a fill and a line of text, left or right at the
// top, not selected, not the focus cell, not being edited.
bool Plain(const QStyleOptionViewItem& opt) {
  const Qt::Alignment align = opt.displayAlignment;
  return (opt.features & ~QStyleOptionViewItem::ViewItemFeatures(QStyleOptionViewItem::HasDisplay)) == 0 &&
         !(opt.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing)) &&
         opt.direction == Qt::LeftToRight && opt.showDecorationSelected && opt.textElideMode == Qt::ElideRight &&
         (align == (Qt::AlignLeft | Qt::AlignTop) || align == (Qt::AlignRight | Qt::AlignTop));
}

// Line breaks would make more lines, and control characters are shown in
// ways the cells do not repeat.
bool OneLine(const QString& text) {
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) return false;
  }
  return true;
}

// The text on one line as the style lays it out for an item.
std::unique_ptr<QTextLayout> LaidOut(const QString& text, const QFont& font, const QTextOption& option, int width) {
  auto layout = std::make_unique<QTextLayout>(text, font);
  layout->setTextOption(option);
  // Kept shaped: a layout that is not shapes its text again for every draw.
  layout->setCacheEnabled(true);
  layout->beginLayout();
  qreal height = 0;
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout->endLayout();
  return layout;
}

}  // namespace

FlexGridCells::FlexGridCells(QObject* parent) : QStyledItemDelegate(parent), layouts_(new Layouts) {}

FlexGridCells::~FlexGridCells() = default;

void FlexGridCells::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QWidget* w = opt.widget;
  const QStyle* style = w ? w->style() : QApplication::style();
  const int margin = TextMargin(style, w);
  const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
  const QTextLayout* layout = nullptr;
  if (margin < 0 || !Plain(opt) ||
      (!opt.text.isEmpty() && !(layout = Layout(opt.text, opt.font, textRect.width(), opt.displayAlignment)))) {
    ++styleCells_;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
    return;
  }
  // What the style does for such a cell: the fill and the text, clipped to
  // the cell, the text in the colour of the state the view is in.
  p->save();
  p->setClipRect(opt.rect);
  if (opt.backgroundBrush.style() != Qt::NoBrush) {
    p->setBrushOrigin(opt.rect.topLeft());
    p->fillRect(opt.rect, opt.backgroundBrush);
  }
  if (layout) {
    QPalette::ColorGroup cg = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active)) cg = QPalette::Inactive;
    p->setPen(opt.palette.color(cg, QPalette::Text));
    layout->draw(p, QPointF(textRect.x(), textRect.y()));
  }
  p->restore();
}

const QTextLayout* FlexGridCells::Layout(const QString& text, const QFont& font, int width,
                                         Qt::Alignment align) const {
  if (!(font == layouts_->font)) {
    layouts_->cache.clear();
    layouts_->font = font;
  }
  Layouts::Key key{text, width, (align & Qt::AlignRight) != 0};
  if (const Layouts::Entry* e = layouts_->cache.object(key)) return e->layout.get();
  auto* e = new Layouts::Entry;
  if (width > 0 && OneLine(text)) {
    // On one line, aligned in the text's width, and when wider than that
    // laid out again elided at the right.
    QTextOption option(align);
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(Qt::LeftToRight);
    e->layout = LaidOut(text, font, option, width);
    if (e->layout->lineCount() > 0 && e->layout->lineAt(0).naturalTextWidth() > width)
      e->layout = LaidOut(QFontMetrics(font).elidedText(text, Qt::ElideRight, width), font, option, width);
  }
  const QTextLayout* layout = e->layout.get();
  layouts_->cache.insert(std::move(key), e);
  return layout;
}

class FlexGridModel : public QAbstractTableModel {
 public:
  explicit FlexGridModel(QObject* parent) : QAbstractTableModel(parent) {}

  std::shared_ptr<const GridSource> src;
  std::vector<int32_t> body;  // source rows of the scrolling part, ascending
  std::vector<int32_t> head;  // shown fixed rows: the header lines
  int32_t cols = 0;
  int32_t fixedCols = 0;
  std::unordered_map<uint64_t, std::pair<unsigned, unsigned>> colors;  // back, fore
  QBrush fixedBrush;

  int rowCount(const QModelIndex& p) const override { return p.isValid() ? 0 : static_cast<int>(body.size()); }
  int columnCount(const QModelIndex& p) const override { return p.isValid() ? 0 : cols; }
  Qt::ItemFlags flags(const QModelIndex& i) const override {
    return i.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  QVariant data(const QModelIndex& i, int role) const override {
    if (!src || !i.isValid() || static_cast<size_t>(i.row()) >= body.size()) return {};
    const int32_t r = body[i.row()];
    const int32_t c = i.column();
    // The source may have changed since the last reload; never read past it.
    if (r >= src->Rows() || c >= src->Cols()) return {};
    switch (role) {
      case Qt::DisplayRole: {
        const std::string_view t = src->Text(r, c);
        if (t.empty()) return {};
        return FromCp1252(t);
      }
      case Qt::TextAlignmentRole:
        return static_cast<int>(
            (src->ColAlignment(c) == GridAlign::RightTop ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
      case Qt::BackgroundRole: {
        const unsigned back = Color(r, c).first;
        if (back) return QBrush(ToQColor(back));
        if (c < fixedCols) return fixedBrush;
        return {};
      }
      case Qt::ForegroundRole: {
        const unsigned fore = Color(r, c).second;
        if (fore) return QBrush(ToQColor(fore));
        return {};
      }
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || !src) return {};
    if (role == Qt::TextAlignmentRole) return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole || section >= src->Cols()) return {};
    QString text;
    for (size_t k = 0; k < head.size(); ++k) {
      if (head[k] >= src->Rows()) break;
      if (k) text += '\n';
      text += FromCp1252(src->Text(head[k], section));
    }
    return text;
  }

  std::pair<unsigned, unsigned> Color(int32_t r, int32_t c) const {
    if (colors.empty()) return {0, 0};
    auto it = colors.find(CellKey(r, c));
    return it == colors.end() ? std::pair<unsigned, unsigned>{0, 0} : it->second;
  }

  // Maps the source's shown rows again. A changed shape resets the model.
  // Returns true after a reset.
  bool Rebuild() {
    std::vector<int32_t> newBody, newHead;
    int32_t newCols = 0;
    if (src) {
      const int32_t rows = src->Rows();
      const int32_t fixed = std::clamp(src->FixedRows(), 0, rows);
      newCols = src->Cols();
      fixedCols = src->FixedCols();
      for (int32_t r = 0; r < fixed; ++r)
        if (src->RowHeight(r) > 0) newHead.push_back(r);
      newBody.reserve(rows - fixed);
      for (int32_t r = fixed; r < rows; ++r)
        if (src->RowHeight(r) > 0) newBody.push_back(r);
      for (auto it = colors.begin(); it != colors.end();) {
        const auto r = static_cast<int32_t>(it->first >> 32);
        const auto c = static_cast<int32_t>(it->first & 0xFFFFFFFFu);
        it = (r >= rows || c >= newCols) ? colors.erase(it) : std::next(it);
      }
    } else {
      colors.clear();
    }
    head.swap(newHead);
    // The same shape: the grid repaints what changed (FlexGrid::RepaintChanges).
    if (newBody == body && newCols == cols) return false;
    beginResetModel();
    body.swap(newBody);
    cols = newCols;
    endResetModel();
    return true;
  }

  void RowChanged(int v, int c1, int c2, const QList<int>& roles = {}) {
    if (v < 0 || v >= rowCount({}) || cols == 0) return;
    c1 = std::clamp(c1, 0, cols - 1);
    c2 = std::clamp(c2, 0, cols - 1);
    if (c1 <= c2) emit dataChanged(index(v, c1), index(v, c2), roles);
  }
  void HeaderChanged() {
    if (cols > 0) emit headerDataChanged(Qt::Horizontal, 0, cols - 1);
  }
  void AllChanged() {
    if (!body.empty() && cols > 0) emit dataChanged(index(0, 0), index(rowCount({}) - 1, cols - 1));
  }

  // What the header shows, as the source's bytes: its number of lines (a
  // header of empty lines is still shown), then each column's lines, each
  // after its length. Equal keys show equal texts; the key is built without
  // converting a text, since every repaint after an edit compares it.
  std::string HeaderKey() const {
    std::string key;
    auto put = [&key](uint32_t n) { key.append(reinterpret_cast<const char*>(&n), sizeof n); };
    put(static_cast<uint32_t>(head.size()));
    put(static_cast<uint32_t>(cols));
    if (!src) return key;
    // The columns and lines headerData reads (it stops at a line past the
    // source's rows); the further columns show nothing.
    const int32_t n = std::max(0, std::min(cols, src->Cols()));
    size_t lines = 0;
    while (lines < head.size() && head[lines] < src->Rows()) ++lines;
    put(static_cast<uint32_t>(n));
    put(static_cast<uint32_t>(lines));
    for (int32_t c = 0; c < n; ++c)
      for (size_t k = 0; k < lines; ++k) {
        const std::string_view t = src->Text(head[k], c);
        put(static_cast<uint32_t>(t.size()));
        key.append(t);
      }
    return key;
  }
  // What the cells of a source row show: each shown column's text as a
  // hash, in column order; a hidden column's stays 0.
  void CellHashes(int32_t r, std::vector<uint64_t>& out) const {
    out.assign(static_cast<size_t>(std::max(cols, 0)), 0);
    const int32_t n = std::min(cols, src->Cols());
    for (int32_t c = 0; c < n; ++c) {
      if (src->ColWidth(c) <= 0) continue;
      const std::string_view t = src->Text(r, c);
      uint64_t h = 1469598103934665603ull;
      auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
      mix(t.size());
      for (unsigned char ch : t) mix(ch);
      out[static_cast<size_t>(c)] = h;
    }
  }
  // What every cell shows besides its text and colours: the columns'
  // alignment and which columns take the fixed colour.
  uint64_t ColumnsHash() const {
    uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(fixedCols)) << 32 | static_cast<uint32_t>(cols);
    for (int32_t c = 0; c < cols && c < src->Cols(); ++c)
      h = (h ^ (src->ColAlignment(c) == GridAlign::RightTop ? 2u : 1u)) * 1099511628211ull;
    return h;
  }
};

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), model_(new FlexGridModel(this)) {
  model_->fixedBrush = palette().brush(QPalette::Button);
  setModel(model_);
  setItemDelegate(new FlexGridCells(this));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->hide();
  horizontalHeader()->viewport()->installEventFilter(this);
}

FlexGrid::~FlexGrid() = default;

void FlexGrid::SetSource(std::shared_ptr<const GridSource> source) {
  model_->src = std::move(source);
  Reload();
}

const GridSource* FlexGrid::Source() const { return model_->src.get(); }

int FlexGrid::RowPixels(int32_t twips) const {
  if (twips <= 0) return 0;
  return std::max(TwipsToPxY(twips), fontMetrics().height() + 2);
}

void FlexGrid::Reload() {
  if (!redraw_) {
    held_ = true;
    return;
  }
  held_ = false;
  const int32_t top = TopRow();
  const int32_t left = LeftCol();
  const bool reset = model_->Rebuild();
  loadedStamp_ = Source() ? Source()->Stamp() : 0;
  ApplyLayout();
  if (reset) {
    // The model reset repaints every row and the header.
    shownRows_.clear();
    RestoreCurrent();
    SetTopRow(top);
    SetLeftCol(left);
    headKnown_ = loadedStamp_ != 0;
    if (headKnown_) shownHead_ = model_->HeaderKey();
    return;
  }
  RepaintChanges();
}

void FlexGrid::RepaintChanges() {
  const GridSource* s = Source();
  // A source that keeps no stamp cannot tell whether a paint showed texts
  // newer than a reload: everything is repainted, as for a change.
  const bool known = s && loadedStamp_ != 0;
  if (model_->cols > 0) {
    std::string head = model_->HeaderKey();
    // An unchanged header is neither measured nor laid out again.
    if (!known || !headKnown_ || head != shownHead_) model_->HeaderChanged();
    shownHead_ = std::move(head);
    headKnown_ = known;
  }
  const auto& body = model_->body;
  if (!known || body.empty() || model_->cols == 0) {
    shownRows_.clear();
    model_->AllChanged();
    return;
  }
  const uint64_t columns = model_->ColumnsHash();
  bool all = columns != shownColumns_;
  shownColumns_ = columns;
  // Rows are placed as they will be painted.
  LayoutNow();
  const int height = viewport()->height();
  const int first = height > 0 ? rowAt(0) : -1;
  int last = first < 0 ? -1 : rowAt(height - 1);
  // The rows may end above the bottom of the view.
  if (first >= 0 && last < 0) last = static_cast<int>(body.size()) - 1;
  // Only the cells whose texts changed are painted again: an edit changes
  // one or two cells of its row.
  std::unordered_map<int32_t, std::vector<uint64_t>> shown;
  QRegion dirty;
  for (int v = std::max(first, 0); v <= last && static_cast<size_t>(v) < body.size(); ++v) {
    const int32_t r = body[v];
    std::vector<uint64_t> cells;
    model_->CellHashes(r, cells);
    const auto it = shownRows_.find(r);
    const int y = rowViewportPosition(v), rowPx = rowHeight(v);
    if (all || it == shownRows_.end() || it->second.size() != cells.size()) {
      dirty += QRect(0, y, viewport()->width(), rowPx);
    } else {
      for (size_t c = 0; c < cells.size(); ++c)
        if (cells[c] != it->second[c]) {
          const int col = static_cast<int>(c);
          dirty += QRect(columnViewportPosition(col), y, columnWidth(col), rowPx);
        }
    }
    shown.emplace(r, std::move(cells));
  }
  shownRows_.swap(shown);
  if (all)
    model_->AllChanged();
  else if (!dirty.isEmpty())
    viewport()->update(dirty);
}

void FlexGrid::ApplyLayout() {
  const GridSource* s = Source();
  if (!s) return;
  const double size = s->FontSize();
  const bool refont = size > 0 && font().pointSizeF() != size;
  if (refont) {
    QFont f = font();
    f.setPointSizeF(size);
    setFont(f);
  }
  // The headers tell the view of every section they resize or hide, one
  // signal each, and the view queues each for a repaint of its own, painted
  // on a timer after the paint the change itself asks for: the window would
  // be painted twice, and with tens of thousands of rows the queueing costs
  // more than painting the view. The view is laid out and painted once
  // instead, at the end, when anything changed.
  bool relaid = false;
  // A column's width is for its text: the cell's margins on both sides
  // (as the item delegate draws them) and the grid line come on top, or a
  // value as wide as its column ends in "..." instead of showing whole.
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                      (showGrid() ? 1 : 0);
  {
    QHeaderView* hh = horizontalHeader();
    const QSignalBlocker quiet(hh);
    for (int32_t c = 0; c < model_->cols; ++c) {
      const int32_t w = s->ColWidth(c);
      const bool hide = w <= 0;
      if (hh->isSectionHidden(c) != hide) {
        setColumnHidden(c, hide);
        relaid = true;
      }
      const int px = std::max(1, TwipsToPxX(w)) + margins;
      if (!hide && columnWidth(c) != px) {
        setColumnWidth(c, px);
        relaid = true;
      }
    }
  }
  // Shown rows nearly always share one height: it becomes the default and
  // only rows of another height are sized one by one.
  const auto& body = model_->body;
  const int32_t standard = body.empty() ? 240 : s->RowHeight(body.front());
  const int standardPx = RowPixels(standard);
  {
    QHeaderView* vh = verticalHeader();
    const QSignalBlocker quiet(vh);
    if (vh->defaultSectionSize() != standardPx) {
      vh->setDefaultSectionSize(standardPx);
      relaid = true;
    }
    // Every row not in oddRows_ has the default height (a new default moves
    // the rows of the old one along): only rows of another height, now or
    // before, are asked for theirs, not all of tens of thousands.
    std::vector<int> odd;
    size_t was = 0;
    for (size_t v = 0; v < body.size(); ++v) {
      const int32_t tw = s->RowHeight(body[v]);
      const bool sized = was < oddRows_.size() && oddRows_[was] == static_cast<int>(v);
      if (sized) ++was;
      if (tw == standard && !sized) continue;
      const int want = tw == standard ? standardPx : RowPixels(tw);
      if (vh->sectionSize(static_cast<int>(v)) != want) {
        vh->resizeSection(static_cast<int>(v), want);
        relaid = true;
      }
      if (want != standardPx) odd.push_back(static_cast<int>(v));
    }
    oddRows_.swap(odd);
  }
  horizontalHeader()->setVisible(!model_->head.empty());
  if (relaid) {
    updateGeometries();
    viewport()->update();
  }
  if (refont) {
    // The scroll bars' boxes lay themselves out again for the new font when
    // their queued requests come, and only then ask the view to place them:
    // a request queued behind the window's repaint, which paints the window
    // a second time. Their requests run now, in the order Qt queued them,
    // so the one repaint shows the final places.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
      QWidget* box = bar->parentWidget();
      if (box && box != this) QCoreApplication::sendPostedEvents(box, QEvent::LayoutRequest);
    }
    QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
  }
}

void FlexGrid::RestoreCurrent() { SetCurrentCell(curRow_, curCol_); }

void FlexGrid::RowsChanged(int32_t first, int32_t last) {
  if (!redraw_) {
    held_ = true;
    return;
  }
  const GridSource* s = Source();
  if (!s) return;
  first = std::max(first, 0);
  last = std::min(last, s->Rows() - 1);
  bool header = false;
  for (int32_t r = first; r <= last; ++r) {
    const bool shown = s->RowHeight(r) > 0;
    if (r < s->FixedRows()) {
      const bool inHead = std::find(model_->head.begin(), model_->head.end(), r) != model_->head.end();
      if (shown != inHead) return Reload();
      header = header || inHead;
    } else if (shown != (ViewRowOf(r) >= 0)) {
      return Reload();  // a row was hidden or shown: the rows map anew
    }
  }
  if (header) model_->HeaderChanged();
  const auto& body = model_->body;
  auto lo = std::lower_bound(body.begin(), body.end(), first);
  auto hi = std::upper_bound(body.begin(), body.end(), last);
  if (lo < hi && model_->cols > 0)
    emit model_->dataChanged(model_->index(static_cast<int>(lo - body.begin()), 0),
                             model_->index(static_cast<int>(hi - body.begin()) - 1, model_->cols - 1));
}

void FlexGrid::SetRedraw(bool on) {
  if (redraw_ == on) return;
  redraw_ = on;
  viewport()->setUpdatesEnabled(on);
  if (on && held_) Reload();
  if (on) viewport()->update();
}

int FlexGrid::ViewRowOf(int32_t gridRow) const {
  const auto& b = model_->body;
  auto it = std::lower_bound(b.begin(), b.end(), gridRow);
  return it != b.end() && *it == gridRow ? static_cast<int>(it - b.begin()) : -1;
}

int32_t FlexGrid::GridRowAt(int viewRow) const {
  return viewRow >= 0 && static_cast<size_t>(viewRow) < model_->body.size() ? model_->body[viewRow] : -1;
}

void FlexGrid::SetCurrentCell(int32_t row, int32_t col) {
  curRow_ = row;
  curCol_ = col;
  const int v = ViewRowOf(row);
  programmatic_ = true;
  if (v >= 0 && col >= 0 && col < model_->cols)
    selectionModel()->setCurrentIndex(model_->index(v, col), QItemSelectionModel::NoUpdate);
  else
    selectionModel()->clearCurrentIndex();
  programmatic_ = false;
}

void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (!programmatic_ && current.isValid()) {
    curRow_ = GridRowAt(current.row());
    curCol_ = current.column();
  }
  QTableView::currentChanged(current, previous);
}

void FlexGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
  // Setting the current cell from code never scrolls, so a window can move
  // the current cell without moving the view; the user's own moves do.
  if (programmatic_) return;
  QTableView::scrollTo(index, hint);
}

void FlexGrid::LayoutNow() const { const_cast<FlexGrid*>(this)->executeDelayedItemsLayout(); }

int32_t FlexGrid::TopRow() const {
  const auto& b = model_->body;
  if (b.empty()) return FixedRows();
  LayoutNow();
  const int v = std::max(0, verticalScrollBar()->value());
  return b[std::min<size_t>(v, b.size() - 1)];
}

void FlexGrid::SetTopRow(int32_t row) {
  const auto& b = model_->body;
  if (b.empty()) return;
  LayoutNow();
  size_t v = std::lower_bound(b.begin(), b.end(), row) - b.begin();
  if (v >= b.size()) v = b.size() - 1;
  verticalScrollBar()->setValue(static_cast<int>(v));
}

int32_t FlexGrid::LeftCol() const {
  if (model_->cols == 0) return FixedCols();
  LayoutNow();
  const int c = columnAt(0);
  return c >= 0 ? c : FixedCols();
}

void FlexGrid::SetLeftCol(int32_t col) {
  int32_t c = std::max(col, 0);
  while (c < model_->cols && isColumnHidden(c)) ++c;
  if (c >= model_->cols) return;
  LayoutNow();
  horizontalScrollBar()->setValue(horizontalHeader()->sectionPosition(c));
}

bool FlexGrid::RowIsVisible(int32_t row) const {
  const GridSource* s = Source();
  if (!s || row < 0 || row >= s->Rows()) return false;
  if (row < s->FixedRows()) return s->RowHeight(row) > 0;  // header lines stay in view
  const int v = ViewRowOf(row);
  if (v < 0) return false;
  LayoutNow();
  const int y = rowViewportPosition(v);
  return y >= 0 && y + rowHeight(v) <= viewport()->height();
}

bool FlexGrid::ColIsVisible(int32_t col) const {
  if (col < 0 || col >= model_->cols || isColumnHidden(col)) return false;
  LayoutNow();
  const int x = columnViewportPosition(col);
  return x >= 0 && x + columnWidth(col) <= viewport()->width();
}

void FlexGrid::SetCellColors(int32_t row, int32_t col1, int32_t col2, unsigned back, unsigned fore) {
  // Only cells whose colours really change are repainted; a cell cleared
  // since the last check is compared when the check runs (FlushClearedColors).
  int32_t first = -1, last = -1;
  for (int32_t c = std::max(col1, 0); c <= col2; ++c) {
    const uint64_t key = CellKey(row, c);
    const std::pair<unsigned, unsigned> was = model_->Color(row, c);
    if (back == 0 && fore == 0)
      model_->colors.erase(key);
    else
      model_->colors[key] = {back, fore};
    if (was == std::pair<unsigned, unsigned>{back, fore} || clearedColors_.count(key)) continue;
    if (first < 0) first = c;
    last = c;
  }
  if (first >= 0) model_->RowChanged(ViewRowOf(row), first, last, {Qt::BackgroundRole, Qt::ForegroundRole});
}

unsigned FlexGrid::CellBackColor(int32_t row, int32_t col) const { return model_->Color(row, col).first; }
unsigned FlexGrid::CellForeColor(int32_t row, int32_t col) const { return model_->Color(row, col).second; }

void FlexGrid::ClearCellColors() {
  // A load clears the colours and sets most of them straight back: the cells
  // are compared with what they showed once the event loop runs again, and
  // only those whose colours changed are repainted. A repaint waits for the
  // event loop anyway.
  if (model_->colors.empty()) return;
  for (const auto& cell : model_->colors) clearedColors_.emplace(cell.first, cell.second);
  model_->colors.clear();
  if (colorCheckQueued_) return;
  colorCheckQueued_ = true;
  QTimer::singleShot(0, this, [this] { FlushClearedColors(); });
}

void FlexGrid::FlushClearedColors() {
  colorCheckQueued_ = false;
  std::vector<std::pair<int32_t, int32_t>> changed;
  for (const auto& [key, shown] : clearedColors_) {
    const auto r = static_cast<int32_t>(key >> 32);
    const auto c = static_cast<int32_t>(key & 0xFFFFFFFFu);
    if (model_->Color(r, c) != shown) changed.emplace_back(r, c);
  }
  clearedColors_.clear();
  for (const auto& [r, c] : changed)
    model_->RowChanged(ViewRowOf(r), c, c, {Qt::BackgroundRole, Qt::ForegroundRole});
}

bool FlexGrid::viewportEvent(QEvent* e) {
  // The view repaints every cell when its window is activated or not, for
  // the other colours of a selection. The grid shows no selection: when both
  // states have the same colours, nothing on it changes.
  if ((e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) &&
      palette().isEqual(QPalette::Active, QPalette::Inactive))
    return QAbstractScrollArea::viewportEvent(e);
  // Code that changes the grid without telling the control still gets a
  // true picture: a paint that finds the source changed reloads once, after
  // the paint (a model reset inside a paint is not allowed).
  if (e->type() == QEvent::Paint) ForgetShownIfStale(false);
  if (e->type() == QEvent::Paint && redraw_ && !reloadQueued_) {
    const GridSource* s = Source();
    if (s && s->Stamp() != 0 && s->Stamp() != loadedStamp_) {
      reloadQueued_ = true;
      QTimer::singleShot(0, this, [this] {
        reloadQueued_ = false;
        const GridSource* s = Source();
        if (s && s->Stamp() != loadedStamp_) Reload();
      });
    }
  }
  return QTableView::viewportEvent(e);
}

void FlexGrid::ForgetShownIfStale(bool header) {
  // A paint after the source changed unseen shows texts no reload has seen:
  // what the screen shows is no longer known.
  const GridSource* s = Source();
  if (s && s->Stamp() != 0 && s->Stamp() == loadedStamp_) return;
  if (header)
    headKnown_ = false;
  else
    shownRows_.clear();
}

bool FlexGrid::eventFilter(QObject* watched, QEvent* e) {
  if (watched == horizontalHeader()->viewport() && e->type() == QEvent::Paint) ForgetShownIfStale(true);
  return QTableView::eventFilter(watched, e);
}

}  // namespace platform
