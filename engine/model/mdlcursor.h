// A read cursor over one chunk of a model file. Take fails, leaving the
// cursor where it was, when fewer bytes remain than asked for, so a reader
// built on it never reads past the chunk's end.
#pragma once

#include <cstring>

#include "base/rtl/bytes.h"
#include "base/rtl/types.h"

class CMdlCursor {
 public:
  CMdlCursor(const u8* begin, const u8* end) : m_p(begin), m_end(end) {}
  bool Take(u64 n, const u8** out = nullptr) {
    if (n > static_cast<u64>(m_end - m_p))
      return false;
    if (out)
      *out = m_p;
    m_p += n;
    return true;
  }
  bool U32(u32* v) {
    const u8* p;
    if (!Take(4, &p))
      return false;
    *v = ByteGet32(p);
    return true;
  }
  // Skips a NUL-terminated 8-bit string.
  bool Str8() {
    const u8* zero = static_cast<const u8*>(std::memchr(m_p, 0, m_end - m_p));
    if (!zero)
      return false;
    m_p = zero + 1;
    return true;
  }
  u64 Left() const { return m_end - m_p; }
  bool AtEnd() const { return m_p == m_end; }
  // For the stream decoders, which advance the position themselves.
  const u8** Position() { return &m_p; }
  const u8* End() const { return m_end; }

 private:
  const u8* m_p;
  const u8* m_end;
};
