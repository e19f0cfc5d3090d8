#include "settings/logic/samplerecords.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
#include <cmath>

#include "core/numbers.h"
#include "core/options_state.h"
#include "core/searchset.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tables_state.h"
#include "settings/logic/twister.h"

namespace settings {

namespace {

// Rnd: uniform, at least 0 and below 1.
class Draws {
 public:
  explicit Draws(Twister& r) : r_(r) {}
  double Rnd() { return static_cast<double>(r_()) / 4294967296.0; }
  // Int(Rnd x n + 1): 1 to n, each as likely.
  int32_t OneTo(int32_t n) { return static_cast<int32_t>(Rnd() * n + 1); }

 private:
  Twister& r_;
};

// A cell's text of at most 16 bytes kept in 16, so that it is copied in
// one move whatever its length.
struct Short {
  char text[16] = {};
  uint32_t size = 0;
  static constexpr size_t kMax = sizeof text;
  constexpr Short() = default;
  constexpr explicit Short(std::string_view v) : size(static_cast<uint32_t>(std::min(v.size(), kMax))) {
    for (size_t i = 0; i < size; ++i) text[i] = v[i];
  }
  std::string_view View() const { return std::string_view(text, size); }
};

constexpr Short kFuneralHomes[] = {Short("Acorn"), Short("Birch"), Short("Cedar")};
constexpr Short kVeterans[] = {Short(""), Short(""), Short(""), Short(""), Short(""), Short("I"), Short("II"), Short("VNM")};
constexpr Short kCremated[] = {Short(""), Short("x")};

// A number as printf's %d writes it, at `out` (room for 11 characters);
// returns its end.
char* WriteAnyNumber(char* out, int32_t n) { return std::to_chars(out, out + 11, n).ptr; }

// The digits of 0 to 99.
struct TwoDigits {
  char digits[2];
  uint8_t size;
};
constexpr std::array<TwoDigits, 100> kTwoDigits = [] {
  std::array<TwoDigits, 100> t{};
  for (int i = 0; i < 100; ++i)
    t[static_cast<size_t>(i)] = i < 10 ? TwoDigits{{static_cast<char>('0' + i), 0}, 1}
                                       : TwoDigits{{static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)}, 2};
  return t;
}();

// The same, quicker for the made-up dates and ages: they are 0 to 99, each
// as likely, so one or two digits is written without a branch on which.
inline char* WriteNumber(char* out, int32_t n) {
  if (n < 0 || n > 99) return WriteAnyNumber(out, n);
  const TwoDigits& d = kTwoDigits[static_cast<size_t>(n)];
  out[0] = d.digits[0];
  out[1] = d.digits[1];
  return out + d.size;
}

// What is drawn for a made-up value comes first; the text is written
// later, straight where the cell's text goes (at most 16 bytes).

// A name: a capital, a vowel and "ng".
struct MadeUpName {
  char first, vowel;
  explicit MadeUpName(Draws& d) {
    static constexpr char kFirst[] = "BDFHJLMPSTWY";
    static constexpr char kVowel[] = "aeiou";
    first = kFirst[d.OneTo(12) - 1];
    vowel = kVowel[d.OneTo(5) - 1];
  }
  char* Write(char* out) const {
    out[0] = first;
    out[1] = vowel;
    out[2] = 'n';
    out[3] = 'g';
    return out + 4;
  }
  // As a surname, two of the names are longer.
  char* WriteSurname(char* out) const {
    static constexpr Short kDung("Dunmore"), kPung("Pemberton");
    const Short* whole = vowel != 'u' ? nullptr : first == 'D' ? &kDung : first == 'P' ? &kPung : nullptr;
    if (!whole) return Write(out);
    std::memcpy(out, whole->text, Short::kMax);
    return out + whole->size;
  }
};

// "m/d/19yy" without leading zeros.
struct MadeUpDate {
  int32_t month, day, yy;
  MadeUpDate(Draws& d, int32_t firstMonth, int32_t firstYear) {
    month = static_cast<int32_t>(d.Rnd() * 6 + firstMonth);
    day = d.OneTo(28);
    yy = static_cast<int32_t>(d.Rnd() * 40) + firstYear;
  }
  int32_t Year() const { return 1900 + yy; }
  // Written by hand: formatting through printf took as long as the rest of
  // the generation.
  char* Write(char* out) const {
    out = WriteNumber(out, month);
    *out++ = '/';
    out = WriteNumber(out, day);
    *out++ = '/';
    *out++ = '1';
    *out++ = '9';
    return WriteNumber(out, yy);
  }
};

// A text from the data (an id): a Short when it fits, else a copy.
struct DataText {
  Short fit;
  bool fits = false;
  std::string whole;  // when it does not fit
  explicit DataText(std::string_view v)
      : fit(v), fits(v.size() <= Short::kMax), whole(fits ? std::string_view() : v) {}
};

// The graves of a lot as its layout gives them (core::LoadLotGraves): how
// many are filled and their ids.
struct LotLayout {
  int32_t graves = 0;
  std::vector<DataText> ids;  // slots 0 to 32
};

// New rows at the end of one grid. A free last row is used first and
// written cell by cell; the others, many thousands, have their texts
// written straight into the grid's text and their cells made aside, a row
// at a time, in a row the processor keeps at hand.
class RowMaker {
 public:
  explicit RowMaker(core::TableGrid& g)
      : g_(g), cols_(std::max(g.Cols(), 0)), cells_(static_cast<size_t>(cols_)) {}
  RowMaker(const RowMaker&) = delete;
  RowMaker& operator=(const RowMaker&) = delete;

  // Starts a row; returns its row number.
  int32_t Start() {
    if (made_) {
      Append();
    } else if (!checked_) {
      // Rows made here are live, so only the grid's own last row can be
      // free, and only before the first row is made.
      checked_ = true;
      const std::string_view kind = g_.Text(g_.Rows() - 1, 0);
      if (!kind.empty() && kind[0] == 'x') {
        core::InsertRow(g_, g_.Rows() - 1, "D");
        direct_ = true;
        row_ = g_.Rows() - 1;
        return row_;
      }
    }
    direct_ = false;
    made_ = true;
    row_ = g_.Rows();
    // Every cell empty ({0, 0}, all bytes 0); room for all of them at
    // their longest, taken as the row is handed over.
    std::memset(cells_.data(), 0, cells_.size() * sizeof(core::TableGrid::TextSpan));
    room_ = static_cast<size_t>(cols_) * Short::kMax;
    at_ = g_.TextRoom(room_);
    rowOff_ = g_.TakeText(0);
    used_ = 0;
    static constexpr Short kLive("Dxxxxx");
    if (cols_ > 0) Add(0, kLive);
    if (cols_ > 1) AddWritten(1, [this](char* out) { return WriteRowNumber(out); });
    return row_;
  }
  // A cell whose text `write` puts at the place it is given (at most 16
  // bytes), returning its end.
  template <class Write>
  void PutWritten(int32_t col, Write&& write) {
    if (col <= 1 || col >= cols_) return;
    if (direct_) {
      char text[Short::kMax];
      g_.SetText(row_, col, std::string_view(text, static_cast<size_t>(write(text) - text)));
    } else {
      AddWritten(col, write);
    }
  }
  // A cell of the row begun last (a column outside the data columns is
  // passed over; a column written again keeps the last text).
  void Put(int32_t col, const Short& text) {
    if (col <= 1 || col >= cols_) return;
    if (direct_) g_.SetText(row_, col, text.View());
    else Add(col, text);
  }
  void Put(int32_t col, const DataText& text) {
    if (text.fits) {
      Put(col, text.fit);
      return;
    }
    if (col <= 1 || col >= cols_) return;
    if (direct_) {
      g_.SetText(row_, col, text.whole);
      return;
    }
    const size_t n = text.whole.size();
    std::memcpy(Room(n), text.whole.data(), n);
    Took(col, n);
  }
  // Hands the row made last to the grid, and the text taken to the grid's
  // own keeping.
  void Flush() {
    if (made_) Append();
    if (took_) g_.ReleaseTakenText();
    took_ = false;
  }

 private:
  void Append() {
    made_ = false;
    took_ = true;
    g_.TakeText(used_);
    g_.AppendRowOfSpans(cells_.data(), cols_, std::as_const(g_).RowHeight(5));
  }
  // The 16 bytes go whole; the bytes past the text's end are written over
  // by the next cell or lie in the room past the grid's text.
  void Add(int32_t col, const Short& text) {
    std::memcpy(Room(Short::kMax), text.text, Short::kMax);
    Took(col, text.size);
  }
  // Room for n more bytes of the row's text past those it has.
  char* Room(size_t n) {
    if (n > room_ - used_) {
      room_ = used_ + n;
      at_ = g_.TextRoom(room_);
    }
    return at_ + used_;
  }
  // The next n bytes of the row's text are the cell's.
  void Took(int32_t col, size_t n) {
    cells_[static_cast<size_t>(col)] = {rowOff_ + static_cast<uint32_t>(used_), static_cast<uint32_t>(n)};
    used_ += n;
  }
  // The record number of the row begun last: the last one's, counted up
  // in its digits.
  char* WriteRowNumber(char* out) {
    if (numbered_ != row_ - 1 || !CountUp()) numberSize_ = static_cast<size_t>(WriteAnyNumber(number_, row_) - number_);
    numbered_ = row_;
    std::memcpy(out, number_, sizeof number_);
    return out + numberSize_;
  }
  // Adds one to number_; false when a digit more is needed (or it is none).
  bool CountUp() {
    for (size_t i = numberSize_; i-- > 0;) {
      if (number_[i] < '0' || number_[i] > '9') return false;
      if (number_[i] != '9') {
        ++number_[i];
        return true;
      }
      number_[i] = '0';
    }
    return false;
  }

  template <class Write>
  void AddWritten(int32_t col, Write&& write) {
    char* at = Room(Short::kMax);
    Took(col, static_cast<size_t>(write(at) - at));
  }

  core::TableGrid& g_;
  const int32_t cols_;
  int32_t row_ = 0;       // the row begun last
  bool direct_ = false;   // it is the grid's own free row
  bool made_ = false;     // a row made aside is not handed over yet
  bool checked_ = false;  // the grid's last row was looked at
  bool took_ = false;     // text was taken into the grid
  std::vector<core::TableGrid::TextSpan> cells_;  // the row begun last
  // Its text, written in the room past the grid's text: where the room
  // is, its offset in the grid's text, its size and the bytes written.
  char* at_ = nullptr;
  uint32_t rowOff_ = 0;
  size_t room_ = 0, used_ = 0;
  char number_[Short::kMax] = {};                 // the number numbered_ has
  size_t numberSize_ = 0;
  int32_t numbered_ = -2;
};

}  // namespace

std::vector<int32_t> StructureLotRows() {
  const auto& types = core::StructureModel().StrucTypes;
  std::vector<int32_t> lots;
  for (size_t r = core::kFirstRecordRow; r < types.size(); ++r)
    if (types[r] == "LOT") lots.push_back(static_cast<int32_t>(r));
  return lots;
}

int32_t SampleLotCount(const std::string& answer, int32_t lotCount) {
  const int32_t n = core::RoundHalfEven32(std::fabs(core::Val(answer)));
  return std::clamp(n, 0, std::max(lotCount, 0));
}

SampleRecordsAdded GenerateSampleRecords(int32_t lots, std::mt19937& random) {
  SampleRecordsAdded added;
  core::TablesState& t = core::Tables();
  if (!t.GrvGrid || !t.LotcomGrid) return added;
  core::TableGrid& graves = *t.GrvGrid;
  core::TableGrid& comments = *t.LotcomGrid;
  const core::GrvColumns& c = t.GrvCols;
  const core::OptionsState& options = core::Options();
  auto& model = core::StructureModel();
  Twister twister(random);
  Draws d(twister);

  RowMaker graveRows(graves);
  std::optional<RowMaker> ownCommentRows;
  if (&comments != &graves) ownCommentRows.emplace(comments);
  RowMaker& commentRows = ownCommentRows ? *ownCommentRows : graveRows;

  // A lot's layout comes from its lot type alone, so each type's is loaded
  // once; the model is left with the last lot's, as a load per lot leaves it.
  std::vector<LotLayout> layouts;
  std::unordered_map<int32_t, size_t> layoutOfType;
  int32_t loadedType = 0;
  bool loaded = false;
  auto typeOf = [&model](int32_t lot) {
    return static_cast<size_t>(lot) < model.StrucRcds.size() ? model.StrucRcds[static_cast<size_t>(lot)].FirstMbr : 0;
  };
  auto layoutOf = [&](int32_t lot) -> const LotLayout& {
    const int32_t type = typeOf(lot);
    const auto [at, fresh] = layoutOfType.try_emplace(type, layouts.size());
    if (fresh) {
      core::LoadLotGraves(lot);
      loadedType = type;
      loaded = true;
      const core::LotGraveLayout& grid = model.LotGraveGrid;
      LotLayout& layout = layouts.emplace_back();
      layout.graves = std::min(grid.Cols * grid.Rows, core::kLotGraveSlots);
      for (const std::string& grave : model.LotGraves) layout.ids.emplace_back(grave);
    }
    return layouts[at->second];
  };

  const std::vector<int32_t> lotRows = StructureLotRows();
  const size_t count = std::min(static_cast<size_t>(std::max(lots, 0)), lotRows.size());
  if (count > 0) {
    core::MarkTableChanged(graves);
    core::MarkTableChanged(comments);
    graves.ReserveRows(graves.Rows() + static_cast<int32_t>(count) * 12);
    comments.ReserveRows(comments.Rows() + static_cast<int32_t>(count));
    // About what the rows hold: a lot's grave rows some 60 bytes each, its
    // comment row some 40.
    graves.ReserveText(count * 12 * 64);
    comments.ReserveText(count * 48);
  }
  static constexpr Short kBurial("B"), kOwner("O"), kBought("01/01/1901"), kPrice("100.00"), kStreet("Chinatown"),
      kCity("San Francisco"), kState("CA"), kZip("54321"), kPhone("(800) 555-5555");
  for (size_t i = 0; i < count; ++i) {
    const int32_t lot = lotRows[i];
    const DataText id(model.StrucIds[static_cast<size_t>(lot)]);
    const LotLayout& layout = layoutOf(lot);
    const int32_t G = layout.graves;
    int32_t s = d.OneTo(4);
    if (s > G) s = 1;

    commentRows.Start();
    commentRows.Put(t.LotcomCols.Lot, id);
    commentRows.Put(t.LotcomCols.Comment,
                    DataText(core::EncodeTableText("Comments for lot number: " + model.StrucIds[static_cast<size_t>(lot)])));
    ++added.lots;

    for (int32_t p = s; p <= G; ++p) {
      const DataText& grave = layout.ids[static_cast<size_t>(p)];
      int32_t w = d.OneTo(99);
      if (w > 96) w = 3;
      if (w > 80) w = 2;
      const int32_t rows = w < 4 ? w : 1;
      ++added.graves;
      for (int32_t j = 1; j <= rows; ++j) {
        graveRows.Start();
        ++added.graveRows;
        // The owner row sits at the middle grave of a lot with an even
        // number of graves and names the lot's first grave.
        if (j == 1 && 2 * p == G) {
          ++added.ownerRows;
          graveRows.Put(c.Typ, kOwner);
          graveRows.Put(c.Grave, layout.ids[1]);
          graveRows.Put(c.PchDate, kBought);
          graveRows.Put(c.PchPrice, kPrice);
          graveRows.Put(c.Street, kStreet);
          graveRows.Put(c.City, kCity);
          graveRows.Put(c.State, kState);
          graveRows.Put(c.Zip, kZip);
          graveRows.Put(c.Phone, kPhone);
        } else {
          graveRows.Put(c.Typ, kBurial);
          graveRows.Put(c.Grave, grave);
          const MadeUpDate birth(d, 1, 10);  // drawn first
          graveRows.PutWritten(c.BirthDate, [&](char* out) { return birth.Write(out); });
          const MadeUpDate death(d, 7, 50);
          auto writeDeath = [&](char* out) { return death.Write(out); };
          if (options.ShowBurialDateCol) graveRows.PutWritten(c.BurialDate, writeDeath);
          graveRows.PutWritten(c.DeathDate, writeDeath);
          if (options.ShowAgeCol)
            graveRows.PutWritten(c.Age, [&](char* out) { return WriteNumber(out, death.Year() - birth.Year()); });
          graveRows.Put(c.Crm, kCremated[static_cast<int32_t>(d.Rnd() * 8) == 7]);
          graveRows.Put(c.Vet, kVeterans[static_cast<int32_t>(d.Rnd() * 8)]);
          graveRows.Put(c.Fun, kFuneralHomes[d.OneTo(3) - 1]);
        }
        const MadeUpName first(d);
        graveRows.PutWritten(c.First, [&](char* out) { return first.Write(out); });
        const MadeUpName last(d);
        graveRows.PutWritten(c.Last, [&](char* out) { return last.WriteSurname(out); });
        graveRows.Put(c.Lot, id);
      }
    }
  }
  graveRows.Flush();
  commentRows.Flush();
  if (count > 0 && loaded && loadedType != typeOf(lotRows[count - 1])) core::LoadLotGraves(lotRows[count - 1]);
  return added;
}

}  // namespace settings
