#include "engine/map/services/mschunk.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"

namespace {

constexpr size_t SIZED_HEADER_BYTES = 5;

// Reads one header; *fits tells whether the data announced by a sized header
// lie before the end.
bool IReadHeader(u32 stage, const u8** cursor, const u8* end, u32* tag, u32* bytes, bool* fits) {
  const size_t left = size_t(end - *cursor);
  if (stage == MAP_STAGE_STRIP) {
    if (left < 1)
      return false;
    *tag = **cursor;
    *cursor += 1;
    *fits = true;
    return true;
  }
  if (left < SIZED_HEADER_BYTES)
    return false;
  *tag = (*cursor)[0];
  const u32 size = ByteGet32(*cursor + 1);
  *cursor += SIZED_HEADER_BYTES;
  if (bytes)
    *bytes = size;
  *fits = size <= size_t(end - *cursor);
  return true;
}

}  // namespace

bool MsChunkRead(u32 stage, const u8** cursor, const u8* end, u32 tag, u32* bytes) {
  ASSERT(tag < 256);
  if (stage == MAP_STAGE_STRIP)
    ASSERTMSG(bytes == nullptr, "bytes == NULL");
  u32 found = 0;
  u32 size = 0;
  bool fits = false;
  if (!IReadHeader(stage, cursor, end, &found, &size, &fits))
    return false;
  if (found != tag)
    return false;
  if (bytes && stage != MAP_STAGE_STRIP)
    *bytes = size;
  return fits;
}

bool MsChunkReadNext(u32 stage, const u8** cursor, const u8* end, u32* tag, u32* bytes) {
  if (stage == MAP_STAGE_STRIP)
    ASSERTMSG(bytes == nullptr, "bytes == NULL");
  bool fits = false;
  if (!IReadHeader(stage, cursor, end, tag, bytes, &fits))
    return false;
  return fits;
}

bool MsChunkSkip(u32 stage, const u8** cursor, const u8* end) {
  ASSERT(stage != MAP_STAGE_STRIP);
  if (size_t(end - *cursor) < SIZED_HEADER_BYTES)
    return false;
  const u32 size = ByteGet32(*cursor + 1);
  *cursor += SIZED_HEADER_BYTES;
  if (size > size_t(end - *cursor)) {
    *cursor = end;
    return false;
  }
  *cursor += size;
  return true;
}

void MsChunkWrite(u32 stage, u32 tag, u32 sizeValue, u32* sizePos, TArray<u8>* buffer) {
  ASSERT(tag < 256);
  if (stage == MAP_STAGE_STRIP) {
    MsPut8(buffer, u8(tag));
    return;
  }
  if (sizePos)
    *sizePos = buffer->Count() + 1;
  MsPut8(buffer, u8(tag));
  MsPut32(buffer, sizeValue);
}

void MsChunkFinish(u32 stage, u32 sizePos, TArray<u8>* buffer) {
  ASSERT(stage != MAP_STAGE_STRIP);
  ASSERT(sizePos + 4 <= buffer->Count());
  BytePut32(buffer->Ptr() + sizePos, buffer->Count() - sizePos - 4);
}

const u8* MsCursorTake(const u8** cursor, const u8* end, size_t count) {
  if (count > size_t(end - *cursor))
    return nullptr;
  const u8* taken = *cursor;
  *cursor += count;
  return taken;
}

bool MsCursorGet8(const u8** cursor, const u8* end, u8* value) {
  const u8* p = MsCursorTake(cursor, end, 1);
  if (p)
    *value = *p;
  return p != nullptr;
}

bool MsCursorGet16(const u8** cursor, const u8* end, u16* value) {
  const u8* p = MsCursorTake(cursor, end, 2);
  if (p)
    *value = ByteGet16(p);
  return p != nullptr;
}

bool MsCursorGet32(const u8** cursor, const u8* end, u32* value) {
  const u8* p = MsCursorTake(cursor, end, 4);
  if (p)
    *value = ByteGet32(p);
  return p != nullptr;
}

bool MsCursorGetFloat(const u8** cursor, const u8* end, float* value) {
  u32 bits = 0;
  if (!MsCursorGet32(cursor, end, &bits))
    return false;
  std::memcpy(value, &bits, 4);
  return true;
}

void MsPut8(TArray<u8>* buffer, u8 value) {
  buffer->Push(value);
}

void MsPut16(TArray<u8>* buffer, u16 value) {
  BytePut16(buffer->Grow(2), value);
}

void MsPut32(TArray<u8>* buffer, u32 value) {
  BytePut32(buffer->Grow(4), value);
}

void MsPutFloat(TArray<u8>* buffer, float value) {
  u32 bits = 0;
  std::memcpy(&bits, &value, 4);
  MsPut32(buffer, bits);
}

void MsPutBytes(TArray<u8>* buffer, const void* data, size_t bytes) {
  if (bytes)
    buffer->AppendRun(static_cast<const u8*>(data), u32(bytes));
}
