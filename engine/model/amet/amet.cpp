#include "engine/model/amet/amet.h"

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

}  // namespace

bool AmetFindEffect(const u8* data, u32 bytes, u32 id, u32* effectFlags, AmetLayer* layers,
                    u32 maxLayers, u32* layerCount) {
  if (!AmetIsValid(data, bytes) || bytes < 76)
    return false;
  u32 count = ByteGet32(data + 16);
  u32 ids, offsets;
  if (!ByteRelTarget(data, bytes, 20, 4ull * count, &ids) ||
      !ByteRelTarget(data, bytes, 28, 4ull * count, &offsets))
    return Damaged();
  // The lowest position whose id is not below the wanted one.
  u32 lo = 0, hi = count;
  while (lo < hi) {
    u32 mid = lo + (hi - lo) / 2;
    if (ByteGet32(data + ids + 4 * mid) < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo >= count || ByteGet32(data + ids + 4 * lo) != id)
    return false;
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
    u32 path;
    if (!ByteRelTarget(data, bytes, at, 2, &path))
      return Damaged();
    std::u16string s;
    for (;; path += 2) {
      if (path + 2 > bytes)
        return Damaged();
      const char16_t c = char16_t(ByteGet16(data + path));
      if (!c)
        break;
      s.push_back(c);
    }
    out->paths.push_back(std::move(s));
  }
  return true;
}
