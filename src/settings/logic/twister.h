#pragma once
// The draws of a std::mt19937, made here on a copy of its state and handed
// back to it at the end, so the engine ends where as many draws of its own
// would have left it and the numbers are the engine's own.
//
// Why: the library's twist picks its constant with a branch on each word's
// lowest bit, which a processor guesses wrong half the time; compiled for
// plain x86-64 a draw costs about four times what it costs here, and the
// sample records draw some 700,000 times. The state comes and goes through
// the engine's text form (operator<< and >>); a form this class does not
// read (another library's) is found by a round trip at the start, and
// then every draw is the engine's own.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace settings {

class Twister {
 public:
  explicit Twister(std::mt19937& engine);
  // Hands the state back to the engine.
  ~Twister();
  Twister(const Twister&) = delete;
  Twister& operator=(const Twister&) = delete;

  // The engine's next number.
  uint32_t operator()() {
    if (!own_) return static_cast<uint32_t>(engine_());
    if (p_ >= kN) Twist();
    return out_[p_++];
  }

  // Whether the draws are made here (the engine's text form was read).
  bool MakesDraws() const { return own_; }

 private:
  static constexpr size_t kN = 624, kM = 397;
  void Twist();
  void Temper();
  // The state in the engine's text form: the words, then the position.
  std::string Text() const;

  std::mt19937& engine_;
  bool own_ = false;
  size_t p_ = kN;
  uint32_t x_[kN] = {};
  uint32_t out_[kN] = {};  // the words of x_ tempered, as drawn
};

}  // namespace settings
