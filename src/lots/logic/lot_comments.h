#pragma once
// The lot comments: one row of the lot comment table per lot, its text
// escaped for the table files. The comment box shows a line break as LF
// alone; the table keeps CR LF. Texts here are code page 1252 bytes.
#include <cstdint>
#include <string>

namespace lots {

// Shown for a lot without a comment row.
inline constexpr const char* kNoComments = "--NO COMMENTS--";

// Stored (decoded) text -> box text: each CR LF becomes LF.
std::string CommentForBox(const std::string& stored);
// Box text -> stored text: each LF not already after a CR becomes CR LF.
std::string CommentForTable(const std::string& box);
// The box position of a position in the stored text (a CR before an LF has
// no place of its own in the box); clamped to the text.
int32_t CommentBoxPosition(const std::string& stored, int32_t storedPos);

// The text typed into a box that showed kNoComments: the box text without
// the placeholder's characters around what was typed or pasted ("" when
// only the placeholder was cut), so the placeholder itself is never stored.
std::string TextTypedOverPlaceholder(const std::string& boxText);

// The table files cannot hold a double quote (a save drops it): a comment
// keeps a single quote in its place.
inline constexpr char kQuoteStandIn = '\'';
inline constexpr const char* kCommentQuoteMessage =
    "A lot comment cannot hold a double quote (\"): each is stored as a single quote (').";
// The text with every double quote replaced by kQuoteStandIn.
std::string CommentWithoutQuotes(const std::string& text);

// The box text of a lot's comment: kNoComments when the lot has no row.
std::string LotCommentText(const std::string& lotId);

// Stores the box text as the lot's comment: the row is added on the first
// change that leaves text, the text written escaped, the table marked changed, the change
// counted for the automatic save and the lot stamped. No comment table:
// nothing happens.
void StoreLotComment(const std::string& lotId, const std::string& boxText);

}  // namespace lots
