#pragma once
// Placement expressions: the formulas of a struc record's width, height, left
// and top position ("XSize", "YSize", "Xcoord", "Ycoord"), evaluated for one
// member at a time during the structure build, and the rotation-aware edges
// of a member inside its owner.
//
// A formula is plain numbers ("12", "12H", "6V"), the extent operands "MMR"
// and "MMB", and references to edges, sizes and points of neighbouring
// records ("RLOT12", "BBLK3", "WLTY1", "P8SEC2"), joined by "+", "-", "*" and
// "/". The levels bind in that order, loosest first, with no parentheses and
// no sign after an operator: "W*-2" is (W * nothing) - 2. A divisor is
// rounded to a whole number first. An operand that cannot be resolved counts
// 9 and is listed; the listing only takes messages of an owner's first pass,
// so an error shows once however many passes follow.
//
// Values are single precision map units (inches); the builder rounds each
// final value to a whole number. Records are read from the structure model
// (core::StructureModel().StrucRcds and its kin) as the build has left them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mapcompiler {

// The quantity names the builder evaluates, in its order. The evaluator only
// asks whether the name holds "Top" (the vertical position).
inline constexpr const char* kQuantityWidth = "Width";
inline constexpr const char* kQuantityHeight = "Height";
inline constexpr const char* kQuantityLeft = "Left Side Coord";
inline constexpr const char* kQuantityTop = "Top Coord";

// The value of one formula of a member; an empty formula is 0. A leading
// sign is the sign of the first term.
float EvalExpression(int32_t member, const std::string& formula, const std::string& quantity);

// A formula read once, for a build that evaluates it for its member on
// every pass: EvalFormula(m, ReadFormulaText(f).get(), top) is
// EvalExpression(m, f, q) for the quantity q that top tells. nullptr for an empty formula. ReadFormulaOnce
// keeps what it read by the text, for a caller that comes back with the
// same text (most formulas of a map name their own neighbour, so the build
// reads each of its own once instead).
struct FormulaExpression;
using ReadFormula = std::shared_ptr<const FormulaExpression>;
ReadFormula ReadFormulaText(const std::string& formula);
ReadFormula ReadFormulaOnce(const std::string& formula);
// top: the formula is of the top position (the vertical quantity).
float EvalFormula(int32_t member, const FormulaExpression* formula, bool top);

// The value of a text at one operator level ('+', '-', '*', '/'); below '/'
// every piece is an operand.
float EvalTerms(int32_t member, const std::string& text, char op, const std::string& quantity);

// The value of one operand: a number with its "H"/"V" axis mark, "MMR",
// "MMB", or a reference (head, then type and id, or a lot id alone).
float EvalOperand(int32_t member, const std::string& operand, const std::string& quantity);

// The angle a record's content is turned by in the build: only a block
// turns, and only by a whole "ROT." item of its attribute
// (core::FindRotationItem). 0 when none.
double BlockRotation(int32_t row);

// A member's right, left, bottom and top edge in its owner's coordinates
// after the owner's rotation (BlockRotation). Unturned: the plain edges.
// Turned by -90 to 90 degrees: the corner that is the extreme there (a
// positive angle carries content up, a negative one to the left), turned
// about the owner's origin and rounded down. Turned further: the extreme of
// all four turned corners.
float GetRotatedRight(int32_t owner, int32_t member);
float GetRotatedLeft(int32_t owner, int32_t member);
float GetRotatedBottom(int32_t owner, int32_t member);
float GetRotatedTop(int32_t owner, int32_t member);

}  // namespace mapcompiler
