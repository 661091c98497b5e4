// The bytes of one fuzz input, read front to back. Past the end every read
// gives zeros, so a structure cut short is finished with zeros rather than
// dropped, and a target never reads outside its input.
#pragma once

#include <cstddef>
#include <vector>

#include "base/rtl/types.h"

class CFuzzInput {
 public:
  CFuzzInput(const u8* data, size_t size) : m_at(data), m_end(data + size) {}
  bool More() const { return m_at < m_end; }
  size_t Left() const { return size_t(m_end - m_at); }
  u8 Byte() { return m_at < m_end ? *m_at++ : 0; }
  // Little-endian, as the game's files and rows are.
  u32 Word() { return u32(Bytes(4)); }
  u64 Key() { return Bytes(8); }
  // Up to `bytes` of what is left.
  std::vector<u8> Take(size_t bytes) {
    bytes = bytes < Left() ? bytes : Left();
    std::vector<u8> out(m_at, m_at + bytes);
    m_at += bytes;
    return out;
  }

 private:
  u64 Bytes(u32 count) {
    u64 value = 0;
    for (u32 i = 0; i < count; ++i)
      value |= u64(Byte()) << (8 * i);
    return value;
  }

  const u8* m_at;
  const u8* m_end;
};
