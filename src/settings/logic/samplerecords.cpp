#include "settings/logic/samplerecords.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>
#include <cmath>

#include "core/numbers.h"
#include "core/options_state.h"
#include "core/searchset.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tables_state.h"

namespace settings {

namespace {

// Rnd: uniform, at least 0 and below 1.
class Draws {
 public:
  explicit Draws(std::mt19937& r) : r_(r) {}
  double Rnd() { return static_cast<double>(r_()) / 4294967296.0; }
  // Int(Rnd x n + 1): 1 to n, each as likely.
  int32_t OneTo(int32_t n) { return static_cast<int32_t>(Rnd() * n + 1); }

 private:
  std::mt19937& r_;
};

constexpr const char* kFuneralHomes[] = {"Acorn", "Birch", "Cedar"};

std::string MadeUpName(Draws& d) {
  static constexpr char kFirst[] = "BDFHJLMPSTWY";
  static constexpr char kVowel[] = "aeiou";
  std::string name;
  name += kFirst[d.OneTo(12) - 1];
  name += kVowel[d.OneTo(5) - 1];
  return name + "ng";
}

std::string MadeUpSurname(Draws& d) {
  std::string name = MadeUpName(d);
  if (name == "Dung") return "Dunmore";
  if (name == "Pung") return "Pemberton";
  return name;
}

// A number as printf's %d writes it.
void AppendNumber(std::string& s, int32_t n) {
  if (n < 0) s += '-';
  uint32_t v = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  char digits[10];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (k > 0) s += digits[--k];
}

// "m/d/19yy" without leading zeros; the year's number comes back in year.
std::string MadeUpDate(Draws& d, int32_t firstMonth, int32_t firstYear, int32_t& year) {
  const int32_t month = static_cast<int32_t>(d.Rnd() * 6 + firstMonth);
  const int32_t day = d.OneTo(28);
  const int32_t yy = static_cast<int32_t>(d.Rnd() * 40) + firstYear;
  year = 1900 + yy;
  // Written by hand: formatting through printf took as long as the rest of
  // the generation.
  std::string text;
  AppendNumber(text, month);
  text += '/';
  AppendNumber(text, day);
  text += "/19";
  AppendNumber(text, yy);
  return text;
}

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
  const auto& model = core::StructureModel();
  Draws d(random);

  // A live row at the end. A free last row is used first and written cell
  // by cell; the others, many thousands, are made aside (`pending`) as one
  // line of their texts, which the grid takes whole: one copy a row.
  struct Pending {
    core::TableGrid* g = nullptr;
    std::string line;
    std::vector<std::pair<uint32_t, uint32_t>> at;  // each cell's offset and length in the line
    std::vector<std::string_view> views;
    void Put(size_t col, std::string_view value) {
      at[col] = {static_cast<uint32_t>(line.size()), static_cast<uint32_t>(value.size())};
      line.append(value);
    }
  };
  Pending pending;
  auto flush = [&pending] {
    if (!pending.g) return;
    core::TableGrid& g = *pending.g;
    pending.views.resize(pending.at.size());
    for (size_t c = 0; c < pending.at.size(); ++c) {
      const auto [off, len] = pending.at[c];
      pending.views[c] = len ? std::string_view(pending.line).substr(off, len) : std::string_view();
    }
    g.AppendRowOfLine(pending.line, pending.views.data(), static_cast<int32_t>(pending.views.size()), g.RowHeight(5));
    pending.g = nullptr;
  };
  auto put = [&pending](core::TableGrid& g, int32_t row, int32_t col, std::string_view value) {
    if (col <= 1 || col >= g.Cols()) return;
    if (pending.g == &g && row == g.Rows()) pending.Put(static_cast<size_t>(col), value);
    else g.SetText(row, col, value);
  };
  // The row number the row's cells go to.
  auto newRow = [&pending, &flush](core::TableGrid& g) -> int32_t {
    flush();
    if (core::GetRowKind(g, g.Rows() - 1) == "x") {
      core::InsertRow(g, g.Rows() - 1, "D");
      return g.Rows() - 1;
    }
    pending.g = &g;
    pending.line.clear();
    pending.at.assign(static_cast<size_t>(g.Cols()), {0, 0});
    if (g.Cols() > 0) pending.Put(0, "Dxxxxx");
    if (g.Cols() > 1) {
      char number[16];
      const auto [end, ec] = std::to_chars(number, number + sizeof number, g.Rows());
      (void)ec;
      pending.Put(1, std::string_view(number, static_cast<size_t>(end - number)));
    }
    return g.Rows();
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
  for (size_t i = 0; i < count; ++i) {
    // Every row is in its grid before the lot's graves are looked up.
    flush();
    const int32_t lot = lotRows[i];
    const std::string& id = model.StrucIds[static_cast<size_t>(lot)];
    core::LoadLotGraves(lot);
    const core::LotGraveLayout& layout = model.LotGraveGrid;
    const int32_t G = std::min(layout.Cols * layout.Rows, core::kLotGraveSlots);
    int32_t s = d.OneTo(4);
    if (s > G) s = 1;

    const int32_t comment = newRow(comments);
    put(comments, comment, t.LotcomCols.Lot, id);
    put(comments, comment, t.LotcomCols.Comment, core::EncodeTableText("Comments for lot number: " + id));
    ++added.lots;

    for (int32_t p = s; p <= G; ++p) {
      const std::string& grave = model.LotGraves[static_cast<size_t>(p)];
      int32_t w = d.OneTo(99);
      if (w > 96) w = 3;
      if (w > 80) w = 2;
      const int32_t rows = w < 4 ? w : 1;
      ++added.graves;
      for (int32_t j = 1; j <= rows; ++j) {
        const int32_t row = newRow(graves);
        ++added.graveRows;
        // The owner row sits at the middle grave of a lot with an even
        // number of graves and names the lot's first grave.
        if (j == 1 && 2 * p == G) {
          ++added.ownerRows;
          put(graves, row, c.Typ, "O");
          put(graves, row, c.Grave, model.LotGraves[1]);
          put(graves, row, c.PchDate, "01/01/1901");
          put(graves, row, c.PchPrice, "100.00");
          put(graves, row, c.Street, "Chinatown");
          put(graves, row, c.City, "San Francisco");
          put(graves, row, c.State, "CA");
          put(graves, row, c.Zip, "54321");
          put(graves, row, c.Phone, "(800) 555-5555");
        } else {
          put(graves, row, c.Typ, "B");
          put(graves, row, c.Grave, grave);
          int32_t born = 0, died = 0;
          std::string death = MadeUpDate(d, 1, 10, born);  // drawn birth first
          put(graves, row, c.BirthDate, std::move(death));
          death = MadeUpDate(d, 7, 50, died);
          if (options.ShowBurialDateCol) put(graves, row, c.BurialDate, death);
          put(graves, row, c.DeathDate, std::move(death));
          if (options.ShowAgeCol) put(graves, row, c.Age, std::to_string(died - born));
          put(graves, row, c.Crm, static_cast<int32_t>(d.Rnd() * 8) == 7 ? "x" : "");
          static constexpr const char* kVet[] = {"", "", "", "", "", "I", "II", "VNM"};
          put(graves, row, c.Vet, kVet[static_cast<int32_t>(d.Rnd() * 8)]);
          put(graves, row, c.Fun, kFuneralHomes[d.OneTo(3) - 1]);
        }
        put(graves, row, c.First, MadeUpName(d));
        put(graves, row, c.Last, MadeUpSurname(d));
        put(graves, row, c.Lot, id);
      }
    }
  }
  flush();
  return added;
}

}  // namespace settings
