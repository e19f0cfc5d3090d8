#pragma once
// Rows by name for the lookups a compile makes once or twice per member:
// open addressing over one array of small slots, the names' texts kept in
// one shared buffer. A lookup hashes the text once and mostly touches one
// slot (and one text when it is found), where a map of string nodes walks
// to a node and its string on the heap; clearing keeps the room.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class NameIndex {
 public:
  // The row stored for the name; 0 when it has none.
  int32_t Find(std::string_view name) const {
    if (entries_.empty()) return 0;
    const uint64_t h = Hash(name);
    const uint32_t tag = Tag(h);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.tag == 0) return 0;
      if (s.tag == tag && Text(entries_[s.entry]) == name) return entries_[s.entry].row;
    }
  }
  // Stores the row for a name that has none yet; a name already stored
  // keeps its row. True when stored.
  bool Add(std::string_view name, int32_t row) { return Put(name, row, false); }
  // Stores the row for the name, replacing any it had.
  void Set(std::string_view name, int32_t row) { Put(name, row, true); }

  size_t Size() const { return entries_.size(); }
  // Room for this many names without growing.
  void Reserve(size_t names) {
    if (SlotsFor(names) > slots_.size()) Rehash(SlotsFor(names));
    entries_.reserve(names);
  }
  void Clear() {
    std::fill(slots_.begin(), slots_.end(), Slot());
    entries_.clear();
    text_.clear();
  }

 private:
  // A slot is small, so the slots of a whole map stay in the cache: most
  // lookups of a compile are of names not stored yet, which the slot alone
  // answers; the names themselves lie in the order they came.
  struct Slot {
    uint32_t tag;    // 32 bits of the name's hash, never 0; 0: the slot is free
    uint32_t entry;  // index into entries_
  };
  struct Entry {
    uint32_t offset, length;  // the name in text_
    int32_t row;
  };

  // Eight characters a step (a character at a time made every lookup wait
  // on one multiplication per character), then a full mix, so the low bits
  // that pick the slot depend on every character: names differ mostly in
  // their last digits.
  static uint64_t Hash(std::string_view name) {
    const char* p = name.data();
    size_t n = name.size();
    uint64_t h = 0x9e3779b97f4a7c15ull ^ (static_cast<uint64_t>(n) * 0xff51afd7ed558ccdull);
    for (; n >= 8; p += 8, n -= 8) {
      uint64_t w;
      std::memcpy(&w, p, sizeof w);
      h = (h ^ w) * 0x9e3779b97f4a7c15ull;
      h ^= h >> 29;
    }
    if (n > 0) {
      uint64_t w = 0;
      for (size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
      h = (h ^ w) * 0x9e3779b97f4a7c15ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
  }
  static uint32_t Tag(uint64_t h) { return static_cast<uint32_t>(h >> 32) | 1u; }
  // At most half the slots in use, a power of two.
  static size_t SlotsFor(size_t names) {
    size_t n = 16;
    while (n < names * 2) n *= 2;
    return n;
  }
  std::string_view Text(const Entry& e) const { return std::string_view(text_).substr(e.offset, e.length); }

  bool Put(std::string_view name, int32_t row, bool replace) {
    if ((entries_.size() + 1) * 2 > slots_.size()) Rehash(SlotsFor(entries_.size() + 1));
    const uint64_t h = Hash(name);
    const uint32_t tag = Tag(h);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.tag == 0) {
        s.tag = tag;
        s.entry = static_cast<uint32_t>(entries_.size());
        entries_.push_back(Entry{static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(name.size()), row});
        text_.append(name);
        return true;
      }
      if (s.tag == tag && Text(entries_[s.entry]) == name) {
        if (replace) entries_[s.entry].row = row;
        return replace;
      }
    }
  }

  // The hash is not kept: the names are hashed again, once per growth.
  void Rehash(size_t size) {
    slots_.assign(size, Slot());
    mask_ = size - 1;
    for (uint32_t k = 0; k < entries_.size(); ++k) {
      const uint64_t h = Hash(Text(entries_[k]));
      size_t i = h & mask_;
      while (slots_[i].tag != 0) i = (i + 1) & mask_;
      slots_[i] = Slot{Tag(h), k};
    }
  }

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
  std::string text_;
  size_t mask_ = 0;
};

}  // namespace core
