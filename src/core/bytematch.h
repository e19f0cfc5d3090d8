// Finding a few characters in 16 bytes at once, for the readers of table
// and CSV files: most of their bytes are plain values, passed over a block
// at a time.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>

namespace core {

// Bit i set where p[i] is one of the characters (16 bytes from p).
template <char... Cs>
inline unsigned MatchMask(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i m = _mm_setzero_si128();
  ((m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(Cs)))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(m));
}

}  // namespace core
#endif
