#include "settings/logic/twister.h"

#include <charconv>
#include <sstream>
#include <string>
#include <string_view>

namespace settings {

Twister::Twister(std::mt19937& engine) : engine_(engine) {
  std::ostringstream out;
  out << engine_;
  const std::string text = out.str();
  // The words and then the position, each followed by a blank but the last.
  const char* p = text.data();
  const char* const end = p + text.size();
  uint64_t values[kN + 1];
  size_t n = 0;
  while (p < end && n <= kN) {
    const auto [next, ec] = std::from_chars(p, end, values[n]);
    if (ec != std::errc()) return;
    ++n;
    p = next;
    if (p < end) {
      if (*p != ' ') return;
      ++p;
    }
  }
  if (n != kN + 1 || p != end || values[kN] > kN) return;
  for (size_t i = 0; i < kN; ++i) {
    if (values[i] > UINT32_MAX) return;
    x_[i] = static_cast<uint32_t>(values[i]);
  }
  p_ = static_cast<size_t>(values[kN]);
  // The engine may be part way through its words.
  Temper();
  // What would be handed back must make the same engine.
  std::mt19937 probe;
  std::istringstream back(Text());
  back >> probe;
  own_ = !back.fail() && probe == engine_;
}

Twister::~Twister() {
  if (!own_) return;
  std::istringstream back(Text());
  back >> engine_;
}

std::string Twister::Text() const {
  std::string text;
  text.reserve((kN + 1) * 11);
  char digits[16];
  for (size_t i = 0; i <= kN; ++i) {
    const uint64_t v = i < kN ? x_[i] : p_;
    text.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
    if (i < kN) text += ' ';
  }
  return text;
}

void Twister::Twist() {
  // Each word from the top bit of its own and the low bits of the next;
  // the constant is added by a mask, not a branch.
  constexpr uint32_t kUpper = 0x80000000u, kLower = 0x7fffffffu, kA = 0x9908b0dfu;
  auto mix = [](uint32_t a, uint32_t b, uint32_t far) {
    const uint32_t y = (a & kUpper) | (b & kLower);
    return far ^ (y >> 1) ^ (kA & (0u - (y & 1u)));
  };
  size_t k = 0;
  for (; k < kN - kM; ++k) x_[k] = mix(x_[k], x_[k + 1], x_[k + kM]);
  for (; k < kN - 1; ++k) x_[k] = mix(x_[k], x_[k + 1], x_[k + kM - kN]);
  x_[kN - 1] = mix(x_[kN - 1], x_[0], x_[kM - 1]);
  Temper();
  p_ = 0;
}

void Twister::Temper() {
  // All words at once, in a loop of no branches the compiler can
  // vectorise, so that a draw is only a read.
  for (size_t i = 0; i < kN; ++i) {
    uint32_t z = x_[i];
    z ^= z >> 11;
    z ^= (z << 7) & 0x9d2c5680u;
    z ^= (z << 15) & 0xefc60000u;
    out_[i] = z ^ (z >> 18);
  }
}

}  // namespace settings
