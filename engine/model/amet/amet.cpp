#include "engine/model/amet/amet.h"

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/exe/exefile.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"

bool AmetIsValid(const u8* data, u32 bytes) {
  return bytes > 12 && ByteGet32(data) == AMET_MAGIC && ByteGet32(data + 4) == AMET_VERSION &&
         ByteGet32(data + 8) < bytes;
}

bool AmetLoad(const char16_t* fileName, TArray<u8>* dataBuffer, const u8** data) {
  ASSERT(fileName);
  ASSERT(dataBuffer);
  ASSERT(data);
  *data = nullptr;
  HFile file = FileOpen(fileName, FILE_OPEN_READ | 8, nullptr);
  if (!file)
    return false;
  u32 bytes = 0;
  const void* locked = FileLockData(file, &bytes);
  if (locked && bytes)
    dataBuffer->AppendRun(static_cast<const u8*>(locked), bytes);
  if (locked)
    FileUnlockData(file, locked);
  HandleClose(file);
  if (!AmetIsValid(dataBuffer->Ptr(), dataBuffer->Count()))
    return false;
  *data = dataBuffer->Ptr();
  return true;
}

namespace {

bool Damaged() {
  LogPrintfAnsi(2, "Amet: effect table damaged");
  return false;
}

// The effect's position (false when absent); *damaged when the id array
// lies outside the table.
bool FindPosition(const u8* data, u32 bytes, u32 id, u32* position, bool* damaged) {
  *damaged = false;
  if (!AmetIsValid(data, bytes) || bytes < 76)
    return false;
  const u32 count = ByteGet32(data + 16);
  u32 ids;
  if (!ByteRelTarget(data, bytes, 20, 4ull * count, &ids)) {
    *damaged = true;
    return false;
  }
  // The lowest position whose id is not below the wanted one.
  u32 lo = 0, hi = count;
  while (lo < hi) {
    u32 mid = lo + (hi - lo) / 2;
    if (ByteGet32(data + ids + 4 * mid) < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  *position = lo;
  return lo < count && ByteGet32(data + ids + 4 * lo) == id;
}

// A NUL-terminated string of `unit` bytes a character at the target of the
// self-relative offset at `field`; false when it runs past the table.
bool ReadString(const u8* data, u32 bytes, u32 field, u32 unit, std::u16string* out) {
  u32 at;
  if (!ByteRelTarget(data, bytes, field, unit, &at))
    return false;
  out->clear();
  for (;; at += unit) {
    if (at + unit > bytes)
      return false;
    const char16_t c = unit == 2 ? char16_t(ByteGet16(data + at)) : char16_t(data[at]);
    if (!c)
      return true;
    out->push_back(c);
  }
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Compares without case (ASCII letters).
int CompareNoCase(const std::u16string& a, const std::u16string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = Lower(a[i]), y = Lower(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Reads `count` words at the target of the offset at `field`.
bool ReadWords(const u8* data, u32 bytes, u32 field, u32 count, std::vector<u32>* out) {
  u32 at;
  if (!ByteRelTarget(data, bytes, field, 4ull * count, &at))
    return false;
  out->resize(count);
  for (u32 i = 0; i < count; ++i)
    (*out)[i] = ByteGet32(data + at + 4 * i);
  return true;
}

}  // namespace

bool AmetFindEffect(const u8* data, u32 bytes, u32 id, u32* effectFlags, AmetLayer* layers,
                    u32 maxLayers, u32* layerCount) {
  u32 lo = 0;
  bool damaged = false;
  if (!FindPosition(data, bytes, id, &lo, &damaged))
    return damaged ? Damaged() : false;
  u32 offsets;
  if (!ByteRelTarget(data, bytes, 28, 4ull * ByteGet32(data + 16), &offsets))
    return Damaged();
  u32 record;
  if (!ByteRelTarget(data, bytes, offsets + 4 * lo, 4 * 7, &record))
    return Damaged();
  u32 total = ByteGet32(data + record + 4);
  u32 arrays[5];
  for (u32 field = 0; field < 5; ++field)
    if (!ByteRelTarget(data, bytes, record + 8 + 4 * field, 4ull * total, &arrays[field]))
      return Damaged();
  u32 textureCount = ByteGet32(data + 52);
  u32 colorCount = ByteGet32(data + 60);
  u32 n = total < maxLayers ? total : maxLayers;
  for (u32 k = 0; k < n; ++k) {
    AmetLayer& l = layers[k];
    l.blend = ByteGet32(data + arrays[0] + 4 * k);
    l.texKind = ByteGet32(data + arrays[1] + 4 * k);
    l.texIndex = ByteGet32(data + arrays[2] + 4 * k);
    l.stageFlags = ByteGet32(data + arrays[3] + 4 * k);
    l.texCoordSource = static_cast<s32>(ByteGet32(data + arrays[4] + 4 * k));
    bool kindOk = (l.texKind == AMET_TEX_COLOR && l.texIndex < colorCount) ||
                  (l.texKind == AMET_TEX_TEXTURE && l.texIndex < textureCount) ||
                  l.texKind == AMET_TEX_NONE;
    if (!kindOk || l.texCoordSource < -3)
      return Damaged();
  }
  *effectFlags = ByteGet32(data + record);
  *layerCount = n;
  return true;
}

bool AmetReadTextures(const u8* data, u32 bytes, AmetTextures* out) {
  *out = AmetTextures{};
  if (!AmetIsValid(data, bytes) || bytes < 76)
    return false;
  out->byId = (ByteGet32(data + 12) & AMET_FLAG_BY_ID) != 0;
  const u32 textureCount = ByteGet32(data + 52), colorCount = ByteGet32(data + 60);
  u32 textures, colors;
  if (!ByteRelTarget(data, bytes, 56, 4ull * textureCount, &textures) ||
      !ByteRelTarget(data, bytes, 64, 4ull * colorCount, &colors))
    return Damaged();
  for (u32 c = 0; c < colorCount; ++c) out->colors.push_back(ByteGet32(data + colors + 4 * c));
  for (u32 t = 0; t < textureCount; ++t) {
    const u32 at = textures + 4 * t;
    if (out->byId) {
      out->ids.push_back(ByteGet32(data + at));
      continue;
    }
    std::u16string s;
    if (!ReadString(data, bytes, at, 2, &s))
      return Damaged();
    out->paths.push_back(std::move(s));
  }
  return true;
}

bool AmetIsById(const u8* data) {
  return (ByteGet32(data + 12) & AMET_FLAG_BY_ID) != 0;
}

bool AmetFindBinaryKey(const u8* data, u32 bytes, u32 fileId, const std::u16string& path,
                       u32* index) {
  if (!AmetIsValid(data, bytes) || bytes < 76)
    return false;
  const u32 count = ByteGet32(data + 32);
  u32 keys;
  if (!ByteRelTarget(data, bytes, 36, 4ull * count, &keys))
    return Damaged();
  const bool byId = AmetIsById(data);
  u32 lo = 0, hi = count;
  std::u16string key;
  while (lo < hi) {
    const u32 mid = lo + (hi - lo) / 2;
    bool below;
    if (byId) {
      below = ByteGet32(data + keys + 4 * mid) < fileId;
    } else {
      if (!ReadString(data, bytes, keys + 4 * mid, 2, &key))
        return Damaged();
      below = CompareNoCase(key, path) < 0;
    }
    if (below)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo >= count)
    return false;
  if (byId) {
    if (ByteGet32(data + keys + 4 * lo) != fileId)
      return false;
  } else {
    if (!ReadString(data, bytes, keys + 4 * lo, 2, &key))
      return Damaged();
    if (key != path)
      return false;
  }
  *index = lo;
  return true;
}

bool AmetReadOverride(const u8* data, u32 bytes, u32 effectId, u32 keyIndex, AmetOverride* out) {
  *out = AmetOverride{};
  u32 position = 0;
  bool damaged = false;
  if (!FindPosition(data, bytes, effectId, &position, &damaged))
    return damaged ? Damaged() : false;
  const u32 effects = ByteGet32(data + 16), keys = ByteGet32(data + 32);
  if (keyIndex >= keys)
    return false;
  u32 offsets, entries;
  if (!ByteRelTarget(data, bytes, 40, 4ull * effects, &offsets) ||
      !ByteRelTarget(data, bytes, offsets + 4 * position, 32ull * keys, &entries))
    return Damaged();
  const u32 entry = entries + 32 * keyIndex;
  if (AmetIsById(data))
    out->fileId = ByteGet32(data + entry);
  else if (!ReadString(data, bytes, entry, 2, &out->path))
    return Damaged();
  const u32 textures = ByteGet32(data + entry + 4), params = ByteGet32(data + entry + 16);
  std::vector<u32> names, kinds, indices;
  if (!ReadWords(data, bytes, entry + 8, textures, &out->texKinds) ||
      !ReadWords(data, bytes, entry + 12, textures, &out->texIndices) ||
      !ReadWords(data, bytes, entry + 20, params, &names) ||
      !ReadWords(data, bytes, entry + 24, params, &kinds) ||
      !ReadWords(data, bytes, entry + 28, params, &indices))
    return Damaged();
  for (u32 i = 0; i < params; ++i)
    out->params.push_back({names[i], kinds[i], indices[i]});
  return true;
}

bool AmetConstantName(const u8* data, u32 bytes, u32 index, std::string* name) {
  u32 names;
  std::u16string text;
  if (!AmetIsValid(data, bytes) || bytes < 76 ||
      !ByteRelTarget(data, bytes, 48, 4ull * index + 4, &names) ||
      !ReadString(data, bytes, names + 4 * index, 1, &text))
    return Damaged();
  name->assign(text.begin(), text.end());
  return true;
}

bool AmetConstantValue(const u8* data, u32 bytes, u32 index, float value[4]) {
  u32 values;
  if (!AmetIsValid(data, bytes) || bytes < 76 ||
      !ByteRelTarget(data, bytes, 72, 16ull * index + 16, &values))
    return Damaged();
  std::memcpy(value, data + values + 16 * index, 16);
  return true;
}
