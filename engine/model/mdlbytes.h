// Small helpers of the model converters (the bloat step and combining):
// little-endian words and byte runs appended to a growing buffer, a region
// copied from a chunk cursor, and a file's name as messages show it.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/path.h"
#include "base/rtl/types.h"
#include "engine/model/mdlcursor.h"

inline void MdlPut16(std::vector<u8>* out, u32 v) {
  out->push_back(u8(v));
  out->push_back(u8(v >> 8));
}
inline void MdlPut32(std::vector<u8>* out, u32 v) {
  for (int i = 0; i < 4; ++i)
    out->push_back(u8(v >> (8 * i)));
}
inline void MdlAppend(std::vector<u8>* out, const u8* p, u64 n) { out->insert(out->end(), p, p + n); }
inline void MdlAppend(std::vector<u8>* out, const std::vector<u8>& b) {
  out->insert(out->end(), b.begin(), b.end());
}
// Takes n bytes from the cursor and appends them; false when they do not fit.
inline bool MdlCopy(CMdlCursor* r, u64 n, std::vector<u8>* out) {
  const u8* p;
  if (!r->Take(n, &p))
    return false;
  MdlAppend(out, p, n);
  return true;
}
// "%#08x" of an archive file id, else the path.
inline std::u16string MdlPrintableName(const char16_t* name) {
  CFileRefName ref;
  FileRefName(&ref, name);
  return ref.Get();
}
