#pragma once
// The page layout of the name index: how many columns of how many lines of
// which height fit the index area with the names it lists, where the inset
// map stands in lines and columns, and where the legend goes. The map
// preview computes it before it draws the IDX record; the renderer's index
// drawing reads it (render::NameIndexPage().Layout).
#include <cstdint>
#include <string>

#include "render/nameindex_state.h"

namespace printing {

// Lays the page out from the inputs the preview fills into a layout:
// IdxAreaWidth and IdxAreaHeight (index units), IdxScopeRcd, IdxInsetRcd and
// IdxInsetWidth (index units; 0 without an inset), with the options
// IdxCemPos and IdxExtraLines. Loads the sorted names into the select table
// first when NameIndexGridLoaded is 0, and counts those the index lists.
// Every name listed finds a line of the page: where the flow round the
// inset, the headers and the legend places fewer than the sizing counted
// on, the page is sized for smaller lines, and refused with
// NamesDoNotFitMessage when even that leaves names out.
// On success the result becomes render::NameIndexPage().Layout and the
// answer is ""; a legend that finds no free place is reported here, once.
// Otherwise the answer is the message and the page's layout is unchanged.
std::string LayoutNameIndex(const render::NameIndexLayout& inputs);

// "3 of the 63 names do not fit the index." and what to do.
std::string NamesDoNotFitMessage(int32_t missing, int32_t names);

// The refusals.
inline constexpr const char* kInsetWidthMessage =
    "cemetery inset width must be > 0 unless you\r\nset the no cemetery option.";
inline constexpr const char* kInsetTooWideMessage =
    "Map insert width > index width.\r\nAdjust insert width to < or = index widtb and retry.";
inline constexpr const char* kInsetTooHighMessage =
    "Map insert height > index height.\r\nAdjust insert height < or = index height  and retry.";
inline constexpr const char* kBadPositionMessage = "Bad cemetery position";
inline constexpr const char* kNoRoomMessage =
    "The index area has no room for its names.\r\nMake the index larger or the inset smaller and retry.";
inline constexpr const char* kLegendForcedMessage =
    "No room for the 19 line legend.\r\n Forcing it to the lower right.\r\n It may overlay something or be overlayed.";

}  // namespace printing
