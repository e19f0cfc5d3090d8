#pragma once
// Colours the drawing tests look for, as the program stores them (0xBBGGRR).

namespace render_test {
inline constexpr unsigned kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0x0000FF, kGreen = 0x00FF00,
                          kBlue = 0xFF0000;
}  // namespace render_test
