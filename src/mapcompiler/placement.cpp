#include "mapcompiler/placement.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/geometry.h"
#include "core/numbers.h"
#include "core/struccells.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "mapcompiler/compiler.h"
#include "mapcompiler/number.h"
#include "platform/text.h"

namespace mapcompiler {

namespace {

const core::StrucRcd& Rcd(int32_t row) {
  const auto& v = core::StructureModel().StrucRcds;
  static const core::StrucRcd none;
  return row > 0 && size_t(row) < v.size() ? v[row] : none;
}

const std::string& TextAt(const std::vector<std::string>& v, int32_t row) {
  static const std::string empty;
  return row > 0 && size_t(row) < v.size() ? v[row] : empty;
}

// "type.id" of a record, as messages name it.
std::string Named(int32_t row) {
  return TextAt(core::StructureModel().StrucTypes, row) + "." + TextAt(core::StructureModel().StrucIds, row);
}

// value / v, the divisor rounded to a whole number; 0 is listed and 1 used.
float Divided(int32_t member, const std::string& text, float value, float v) {
  // Past 2^24 a single is whole already (and an overflow is no number to
  // round): divide by it as it is.
  if (!std::isfinite(v) || std::fabs(v) >= 16777216.0f) return value / v;
  long long divisor = core::RoundHalfEven(v);
  if (divisor == 0) {
    ReportCompileError("Expression: " + text + " in " + Named(member) +
                       " caused divide by 0 error - one will be used");
    divisor = 1;
  }
  return value / float(divisor);
}

bool IsTop(const std::string& quantity) { return quantity.find("Top") != std::string::npos; }

char NextLevel(char op) {
  switch (op) {
    case '+': return '-';
    case '-': return '*';
    case '*': return '/';
    default: return 0;  // operands
  }
}

// The owner's turn as the edges use it.
struct Turn {
  double angle = 0;
  bool wide() const { return angle > 90 || angle < -90; }
};

Turn OwnerTurn(int32_t owner) { return Turn{BlockRotation(owner)}; }

struct Corner {
  float x, y;
};

// A corner turned about the owner's origin.
Corner Turned(const Turn& t, float x, float y) {
  Corner c;
  core::RotatePointAbout(x, y, t.angle, 0, 0, c.x, c.y);
  return c;
}

// Beyond a quarter turn no single corner is the extreme: all four count.
struct Bounds {
  float left, top, right, bottom;
};
Bounds AllCorners(const Turn& t, const core::StrucRcd& m) {
  const float x1 = m.Xcoord, y1 = m.Ycoord, x2 = m.Xcoord + m.XSize, y2 = m.Ycoord + m.YSize;
  const Corner c[4] = {Turned(t, x1, y1), Turned(t, x2, y1), Turned(t, x1, y2), Turned(t, x2, y2)};
  Bounds b{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const Corner& k : c) {
    b.left = std::min(b.left, k.x);
    b.right = std::max(b.right, k.x);
    b.top = std::min(b.top, k.y);
    b.bottom = std::max(b.bottom, k.y);
  }
  return b;
}

float RightEdge(const Turn& t, const core::StrucRcd& m) {
  if (t.angle == 0) return m.Xcoord + m.XSize;
  if (t.wide()) return AllCorners(t, m).right;
  return t.angle > 0 ? Turned(t, m.Xcoord + m.XSize, m.Ycoord + m.YSize).x
                     : Turned(t, m.Xcoord + m.XSize, m.Ycoord).x;
}
float LeftEdge(const Turn& t, const core::StrucRcd& m) {
  if (t.wide()) return AllCorners(t, m).left;
  if (t.angle >= 0) return m.Xcoord;
  return Turned(t, m.Xcoord, m.Ycoord + m.YSize).x;
}
float BottomEdge(const Turn& t, const core::StrucRcd& m) {
  if (t.angle == 0) return m.Ycoord + m.YSize;
  if (t.wide()) return AllCorners(t, m).bottom;
  return t.angle > 0 ? Turned(t, m.Xcoord, m.Ycoord + m.YSize).y
                     : Turned(t, m.Xcoord + m.XSize, m.Ycoord + m.YSize).y;
}
float TopEdge(const Turn& t, const core::StrucRcd& m) {
  if (t.wide()) return AllCorners(t, m).top;
  if (t.angle <= 0) return m.Ycoord;
  return Turned(t, m.Xcoord + m.XSize, m.Ycoord).y;
}

// The extent of a record's own content on one axis: the largest far edge
// less the smallest near edge of its members, both started at 0, so the
// extent always reaches from the record's own origin.
float Extent(int32_t record, bool horizontal) {
  const auto& rcds = core::StructureModel().StrucRcds;
  // A lot's FirstMbr names its lot type, which is no member of the lot.
  if (TextAt(core::StructureModel().StrucTypes, record) == "LOT") return 0;
  const Turn t = OwnerTurn(record);
  float hi = 0, lo = 0;
  size_t steps = 0;  // a damaged chain cannot hold more members than rows
  for (int32_t m = Rcd(record).FirstMbr; m > 0 && size_t(m) < rcds.size() && steps < rcds.size();
       m = rcds[m].NextSib, ++steps) {
    const core::StrucRcd& r = rcds[m];
    const float far = horizontal ? RightEdge(t, r) : BottomEdge(t, r);
    const float near = horizontal ? LeftEdge(t, r) : TopEdge(t, r);
    if (far > hi) hi = far;
    if (near < lo) lo = near;
  }
  return hi - lo;
}

float NumberOperand(std::string text, bool top) {
  if (!text.empty() && text.back() == 'V') {
    if (!top) return 0;
    text.pop_back();
  }
  if (!text.empty() && text.back() == 'H') {
    if (top) return 0;
    text.pop_back();
  }
  return float(ReadNumber(text));
}

std::string RemoveAll(std::string s, char c) {
  std::erase(s, c);
  return s;
}

// FindStrucRcd(id, type) with its keys made once: a reference is looked up
// again in every build, by the same text.
struct StrucKey {
  bool firstOfType = false;  // an empty id: the first record of the type
  std::string key;           // the type, or StrucIdIndex::IdKey of type and id
};

StrucKey MakeStrucKey(const std::string& id, const std::string& type) {
  std::string typeScratch, idScratch;
  const std::string& t = core::LookupKey(type, typeScratch);
  const std::string& i = core::LookupKey(id, idScratch);
  StrucKey k;
  k.firstOfType = i.empty();
  if (k.firstOfType)
    k.key = t;
  else
    core::StrucIdIndex::IdKey(t, i, k.key);
  return k;
}

int32_t FindStrucKey(const StrucKey& k) {
  auto& s = core::StructureModel();
  if (s.StrucIndex.rows != s.StrucTypes.size()) core::IndexStrucIds();
  return k.firstOfType ? s.StrucIndex.firsts.Find(k.key) : s.StrucIndex.ids.Find(k.key);
}

// An operand as written (trimmed) and upper-cased.
float EvalReadOperand(int32_t member, const std::string& written, std::string op,
                      const std::string& quantity);

// An operand read once: what EvalReadOperand works out from its text alone,
// before it looks at the structure.
struct ReadOperand {
  enum Kind { Number, ExtentRight, ExtentBottom, Reference } kind = Number;
  float side = 0, top = 0;  // a number's value for a horizontal and a vertical quantity
  std::string period;       // the message of a reference with a period, "" for none
  std::string head, rest;   // a reference's head and the type and id after it
  // The head as the evaluation asks it: 'R', 'L', 'T', 'B', 'W' or 'H', the
  // point '1' to '8' of a "P" head, 0 for any other.
  char headKind = 0;
  // The two lookups of a reference made ready: by the type and id after the
  // head, and by a lot id.
  StrucKey byType, byLot;
  // The row the reference found, while the structure stays the one it was
  // found in (its Generation).
  mutable uint64_t generation = 0;
  mutable int32_t found = 0;
};

void ReadOperandText(std::string op, ReadOperand& r) {
  if (op.empty() || (op[0] >= '0' && op[0] <= '9') || op[0] == '.' || op[0] == '+' || op[0] == '-') {
    r.side = NumberOperand(op, false);
    // Without an "H" or "V" at its end a number counts on both axes.
    r.top = !op.empty() && (op.back() == 'H' || op.back() == 'V') ? NumberOperand(op, true) : r.side;
    return;
  }
  if (op[0] == '$') op.erase(0, 1);
  if (op == "MMR" || op == "MMB") {
    r.kind = op == "MMR" ? ReadOperand::ExtentRight : ReadOperand::ExtentBottom;
    return;
  }
  r.kind = ReadOperand::Reference;
  if (op.find_first_of("()") != std::string::npos) op = RemoveAll(RemoveAll(op, '('), ')');
  if (op.find('.') != std::string::npos) {
    r.period = op + " has a period in it - accepted";
    op = RemoveAll(op, '.');
  }
  const size_t headLen = (op.size() >= 2 && op[0] == 'P') ? 2 : 1;
  r.head.assign(op, 0, headLen);
  if (op.size() > headLen) r.rest.assign(op, headLen);
  if (r.head.size() == 1 && std::string_view("RLTBWH").find(r.head[0]) != std::string_view::npos)
    r.headKind = r.head[0];
  else if (r.head.size() == 2 && r.head[1] >= '1' && r.head[1] <= '8')
    r.headKind = r.head[1];
  if (r.rest.size() > 3) r.byType = MakeStrucKey(r.rest.substr(3, 888), r.rest.substr(0, 3));
  if (!r.rest.empty()) r.byLot = MakeStrucKey(r.rest.substr(0, 999), "LOT");
}

}  // namespace

// A formula read once into the pieces EvalTerms cuts it into at every
// evaluation: at each operator level the text and its pieces, down to the
// operands, trimmed, upper-cased and read. Evaluated in the same order with
// the same messages, it gives the same value.
struct FormulaExpression {
  char op = 0;          // '+', '-', '*', '/'; 0 for an operand; '0' for 0 plus an operand
  std::string text;     // the text at this level (named by a divide-by-0 message)
  std::string written;  // an operand as written, trimmed
  ReadOperand operand;  // an operand read
  float addend = 0;     // the number after the operand of a reference and a number
  std::vector<FormulaExpression> pieces;
};

namespace {

using Expression = FormulaExpression;

// The op of a formula that is one operand: its value is 0 plus the operand.
constexpr char kZeroPlus = '0';
// A reference and a number: 0 + reference + addend, 0 + (reference - addend).
constexpr char kZeroPlusPlus = 'p';
constexpr char kZeroPlusMinus = 'm';

float EvalPrepared(int32_t member, const std::string& written, const ReadOperand& r, bool top);

// Reads the text into e, which is built in place (a node is large, and a
// formula has many).
void ReadExpression(std::string_view text, char op, Expression& e) {
  // A level without its operator is its one piece, whose value it has as it
  // is: go straight down to the level that cuts the text.
  bool has[4] = {false, false, false, false};  // '+', '-', '*', '/'
  for (const char c : text) {
    if (c == '+') has[0] = true;
    else if (c == '-') has[1] = true;
    else if (c == '*') has[2] = true;
    else if (c == '/') has[3] = true;
  }
  auto present = [&has](char o) { return has[o == '+' ? 0 : o == '-' ? 1 : o == '*' ? 2 : 3]; };
  while ((op == '+' || op == '-' || op == '*' || op == '/') && !present(op)) op = NextLevel(op);
  if (op != '+' && op != '-' && op != '*' && op != '/') {
    const size_t b = text.find_first_not_of(' ');
    if (b != std::string_view::npos) e.written.assign(text.substr(b, text.find_last_not_of(' ') - b + 1));
    // Formulas come upper case from their cells mostly: copied as they are.
    bool upper = true;
    for (const char c : e.written) {
      const unsigned char u = static_cast<unsigned char>(c);
      if ((u >= 'a' && u <= 'z') || u >= 0x80) upper = false;
    }
    ReadOperandText(upper ? e.written : platform::UpperCase(e.written), e.operand);
    return;
  }
  e.op = op;
  if (op == '/') e.text.assign(text);  // named by a divide-by-0 message
  const char next = NextLevel(op);
  e.pieces.resize(static_cast<size_t>(std::count(text.begin(), text.end(), op)) + 1);
  size_t start = 0;
  for (Expression& piece : e.pieces) {
    const size_t pos = text.find(op, start);
    ReadExpression(text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start), next,
                   piece);
    start = pos + 1;
  }
}

// Where the first of "+-*/" stands, npos when none; one pass (every
// formula of a build comes here).
size_t FirstOperator(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' || c == '-' || c == '*' || c == '/') return i;
  }
  return std::string::npos;
}

bool DigitsOnly(const std::string& text) {
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The commonest position formula, a neighbour's edge and a gap ("RLOT12+24",
// "BBLK3-6"), read without the pieces of a sum: it is the sum 0 + reference
// + number (or 0 + (reference - number)), evaluated in that order. Only
// plain text qualifies: upper-case letters and digits, one operator, digits
// after it. False, e untouched, for anything else.
bool ReadReferencePlusNumber(const std::string& formula, Expression& e) {
  const size_t op = FirstOperator(formula);
  if (op == std::string::npos || op == 0 || op + 1 >= formula.size()) return false;
  const char o = formula[op];
  if (o != '+' && o != '-') return false;
  if (!(formula[0] >= 'A' && formula[0] <= 'Z')) return false;
  for (size_t i = 1; i < op; ++i) {
    const char c = formula[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  for (size_t i = op + 1; i < formula.size(); ++i)
    if (formula[i] < '0' || formula[i] > '9') return false;
  ReadExpression(std::string_view(formula).substr(0, op), 0, e);
  // The number as its operand reads it; digits alone count on both axes.
  e.addend = NumberOperand(formula.substr(op + 1), false);
  e.op = o == '+' ? kZeroPlusPlus : kZeroPlusMinus;
  return true;
}

float EvalRead(int32_t member, const Expression& e, bool top) {
  if (e.op == kZeroPlusPlus) return (0.0f + EvalPrepared(member, e.written, e.operand, top)) + e.addend;
  if (e.op == kZeroPlusMinus) return 0.0f + (EvalPrepared(member, e.written, e.operand, top) - e.addend);
  if (e.op == 0) return EvalPrepared(member, e.written, e.operand, top);
  if (e.op == kZeroPlus) return 0.0f + EvalPrepared(member, e.written, e.operand, top);
  float value = EvalRead(member, e.pieces[0], top);
  for (size_t k = 1; k < e.pieces.size(); ++k) {
    const float v = EvalRead(member, e.pieces[k], top);
    switch (e.op) {
      case '+':
        value += v;
        break;
      case '-':
        value -= v;
        break;
      case '*':
        value *= v;
        break;
      case '/':
        value = Divided(member, e.text, value, v);
        break;
    }
  }
  return value;
}

}  // namespace

ReadFormula ReadFormulaText(const std::string& formula) {
  if (formula.empty()) return nullptr;
  // Digits alone (most sizes and many places) are 0 plus that number, which
  // is the number itself.
  if (DigitsOnly(formula)) {
    // A map has few different sizes and gaps: each number is read once and
    // its node shared (a number keeps no state between evaluations).
    static std::unordered_map<std::string, ReadFormula> numbers;
    if (const auto it = numbers.find(formula); it != numbers.end()) return it->second;
    auto e = std::make_shared<FormulaExpression>();
    e->written = formula;
    e->operand.side = e->operand.top = NumberOperand(formula, false);
    if (numbers.size() >= 4096) numbers.clear();
    numbers.emplace(formula, e);
    return e;
  }
  const char first = formula[0];
  auto e = std::make_shared<FormulaExpression>();
  if (ReadReferencePlusNumber(formula, *e)) return e;
  if (FirstOperator(formula) == std::string::npos) {
    // One operand and no operator: "0+" and the operand, read as one node
    // that adds the operand to 0 (which turns a -0 into 0, as the sum does).
    ReadExpression(formula, 0, *e);
    e->op = kZeroPlus;
    return e;
  }
  ReadExpression((first == '-' || first == '+' ? "0" : "0+") + formula, '+', *e);
  return e;
}

ReadFormula ReadFormulaOnce(const std::string& formula) {
  if (formula.empty()) return nullptr;
  // The formulas read so far, by their text, for callers that evaluate a
  // formula by its text again and again.
  static std::unordered_map<std::string, ReadFormula> read;
  auto it = read.find(formula);
  if (it == read.end()) {
    if (read.size() >= 4096) read.clear();
    it = read.emplace(formula, ReadFormulaText(formula)).first;
  }
  return it->second;
}

float EvalFormula(int32_t member, const FormulaExpression* formula, bool top) {
  return formula ? EvalRead(member, *formula, top) : 0;
}

float EvalExpression(int32_t member, const std::string& formula, const std::string& quantity) {
  return EvalFormula(member, ReadFormulaOnce(formula).get(), IsTop(quantity));
}

float EvalTerms(int32_t member, const std::string& text, char op, const std::string& quantity) {
  const char next = NextLevel(op);
  auto piece = [&](const std::string& p) {
    return next ? EvalTerms(member, p, next, quantity) : EvalOperand(member, p, quantity);
  };
  if (op != '+' && op != '-' && op != '*' && op != '/') return EvalOperand(member, text, quantity);
  size_t start = 0;
  size_t pos = text.find(op);
  float value = piece(text.substr(0, pos));
  while (pos != std::string::npos) {
    start = pos + 1;
    pos = text.find(op, start);
    const float v = piece(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
    switch (op) {
      case '+': value += v; break;
      case '-': value -= v; break;
      case '*': value *= v; break;
      case '/':
        value = Divided(member, text, value, v);
        break;
    }
  }
  return value;
}

float EvalOperand(int32_t member, const std::string& operand, const std::string& quantity) {
  const std::string written = platform::Trim(operand);
  return EvalReadOperand(member, written, platform::UpperCase(written), quantity);
}

namespace {

float EvalReadOperand(int32_t member, const std::string& written, std::string op,
                      const std::string& quantity) {
  const bool top = IsTop(quantity);
  if (op.empty() || (op[0] >= '0' && op[0] <= '9') || op[0] == '.' || op[0] == '+' || op[0] == '-')
    return NumberOperand(op, top);
  if (op[0] == '$') op.erase(0, 1);
  if (op == "MMR") return Extent(member, true);
  if (op == "MMB") return Extent(member, false);

  // A reference: head, then type and id, or head and a lot id.
  op = RemoveAll(RemoveAll(op, '('), ')');
  if (op.find('.') != std::string::npos) {
    ReportCompileError(op + " has a period in it - accepted");
    op = RemoveAll(op, '.');
  }
  const size_t headLen = (op.size() >= 2 && op[0] == 'P') ? 2 : 1;
  const std::string head = op.substr(0, headLen);
  const std::string rest = op.size() > headLen ? op.substr(headLen) : std::string();
  int32_t found = 0;
  if (rest.size() > 3) {
    const std::string id = rest.substr(3, 888);
    found = core::FindStrucRcd(id, rest.substr(0, 3));
  }
  // An empty lot id would find the first lot of all; it names nothing.
  if (found == 0 && !rest.empty()) found = core::FindStrucRcd(rest.substr(0, 999), "LOT");
  if (found == 0) {
    ReportCompileError("Variable: " + written + " in " + Named(member) + " is invalid");
    return 9;
  }
  const auto& s = core::StructureModel();
  const core::StrucRcd& self = Rcd(member);
  const core::StrucRcd& r = Rcd(found);
  const bool lotType = TextAt(s.StrucTypes, found) == "LTY";
  if (!(r.OwnNo == self.OwnNo || found == self.OwnNo || lotType)) {
    ReportCompileError("Variable: " + written + " in " + Named(member) + " does not have same owner");
    return 9;
  }
  const float x = r.Xcoord, y = r.Ycoord, w = r.XSize, h = r.YSize;
  if (head == "R") return x + w;
  if (head == "L") return x;
  if (head == "T") return y;
  if (head == "B") return y + h;
  // A lot type's own size counts grave columns and rows: times its grave cell.
  if (head == "W") return lotType ? w * Rcd(r.FirstMbr).XSize : w;
  if (head == "H") return lotType ? h * Rcd(r.FirstMbr).YSize : h;
  if (head.size() == 2 && head[1] >= '1' && head[1] <= '8') {
    static const float kFx[8] = {0, 0.5f, 1, 0, 0, 1, 1, 0.5f};  // of the width, P1 to P8
    static const float kFy[8] = {0, 0, 0, 0.5f, 1, 0.5f, 1, 1};  // of the height
    const int k = head[1] - '1';
    return top ? y + kFy[k] * h : x + kFx[k] * w;
  }
  ReportCompileError("Variable: " + written + " in " + Named(member) + " is an invalid variable type");
  return 9;
}

// EvalReadOperand on an operand read before: the same steps, messages and
// value, without reading its text again.
float EvalPrepared(int32_t member, const std::string& written, const ReadOperand& r, bool top) {
  switch (r.kind) {
    case ReadOperand::Number:
      return top ? r.top : r.side;
    case ReadOperand::ExtentRight:
      return Extent(member, true);
    case ReadOperand::ExtentBottom:
      return Extent(member, false);
    case ReadOperand::Reference:
      break;
  }
  if (!r.period.empty()) ReportCompileError(r.period);
  const auto& s = core::StructureModel();
  if (r.generation != s.Generation || r.generation == 0) {
    int32_t found = 0;
    if (r.rest.size() > 3) found = FindStrucKey(r.byType);
    // An empty lot id would find the first lot of all; it names nothing.
    if (found == 0 && !r.rest.empty()) found = FindStrucKey(r.byLot);
    r.found = found;
    r.generation = s.Generation;  // read after the lookups, which may index the ids anew
  }
  const int32_t found = r.found;
  if (found == 0) {
    ReportCompileError("Variable: " + written + " in " + Named(member) + " is invalid");
    return 9;
  }
  // The records straight from the arrays: this runs for most formulas of
  // every pass.
  const auto& rcds = s.StrucRcds;
  static const core::StrucRcd none;
  auto rcd = [&rcds](int32_t row) -> const core::StrucRcd& {
    return row > 0 && size_t(row) < rcds.size() ? rcds[size_t(row)] : none;
  };
  const core::StrucRcd& self = rcd(member);
  const core::StrucRcd& rc = rcd(found);
  const bool lotType = TextAt(s.StrucTypes, found) == "LTY";
  if (!(rc.OwnNo == self.OwnNo || found == self.OwnNo || lotType)) {
    ReportCompileError("Variable: " + written + " in " + Named(member) + " does not have same owner");
    return 9;
  }
  const float x = rc.Xcoord, y = rc.Ycoord, w = rc.XSize, h = rc.YSize;
  switch (r.headKind) {
    case 'R': return x + w;
    case 'L': return x;
    case 'T': return y;
    case 'B': return y + h;
    case 'W': return lotType ? w * rcd(rc.FirstMbr).XSize : w;
    case 'H': return lotType ? h * rcd(rc.FirstMbr).YSize : h;
    case 0: break;
    default: {
      static const float kFx[8] = {0, 0.5f, 1, 0, 0, 1, 1, 0.5f};
      static const float kFy[8] = {0, 0, 0, 0.5f, 1, 0.5f, 1, 1};
      const int k = r.headKind - '1';
      return top ? y + kFy[k] * h : x + kFx[k] * w;
    }
  }
  ReportCompileError("Variable: " + written + " in " + Named(member) + " is an invalid variable type");
  return 9;
}

}  // namespace

double BlockRotation(int32_t row) {
  const auto& s = core::StructureModel();
  if (TextAt(s.StrucTypes, row) != "BLK") return 0;
  const std::string& attr = TextAt(s.StrucAttrs, row);
  const size_t p = core::FindRotationItem(attr);
  if (p == std::string::npos) return 0;
  // The angle is the field after "ROT.", read as the drawing reads it.
  const std::string item = (attr + "...").substr(p + 4, 95);
  const double a = core::Val(item.substr(0, item.find('.')));
  return std::isfinite(a) ? a : 0;
}

float GetRotatedRight(int32_t owner, int32_t member) { return RightEdge(OwnerTurn(owner), Rcd(member)); }
float GetRotatedLeft(int32_t owner, int32_t member) { return LeftEdge(OwnerTurn(owner), Rcd(member)); }
float GetRotatedBottom(int32_t owner, int32_t member) { return BottomEdge(OwnerTurn(owner), Rcd(member)); }
float GetRotatedTop(int32_t owner, int32_t member) { return TopEdge(OwnerTurn(owner), Rcd(member)); }

}  // namespace mapcompiler
