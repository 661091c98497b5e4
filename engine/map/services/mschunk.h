// Tagged sub-chunks inside a map chunk, and the read cursor over chunk data.
//
// A sub-chunk is a tag byte, then (in the Raw and Bloated stages only) a u32
// size, then its data. In the Stripped stage only the reader of the chunk
// kind knows where the data end. Tag 255 ends a list by the readers'
// convention; the codec treats it like any tag. The functions keep no state:
// readers check every byte they take against the end of the chunk data and
// return false (or null) on a short read, never reading past the end; the
// writers only append to, or patch inside, the byte array they are given.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

// Map stages: the form of a map file's chunks.
constexpr u32 MAP_STAGE_RAW = 0;    // editor working files
constexpr u32 MAP_STAGE_STRIP = 1;  // as distributed (archive stream 0)
constexpr u32 MAP_STAGE_BLOAT = 2;  // as expanded by the client (archive stream 1)
constexpr u32 MAP_STAGES = 3;

constexpr u32 MS_CHUNK_END = 255;  // the tag that ends a list of sub-chunks

// Reads a header and checks its tag. Outside the Stripped stage the size goes
// to *bytes (optional) and the data must fit before `end`; in the Stripped
// stage `bytes` must be null. The cursor stays past the header even when the
// tag differs; it does not move when the header itself does not fit.
bool MsChunkRead(u32 stage, const u8** cursor, const u8* end, u32 tag, u32* bytes = nullptr);
// As MsChunkRead, for whatever tag comes next (stored in *tag whenever a
// header was read).
bool MsChunkReadNext(u32 stage, const u8** cursor, const u8* end, u32* tag,
                     u32* bytes = nullptr);
// Moves past a whole sized sub-chunk; false when it ends beyond `end`.
bool MsChunkSkip(u32 stage, const u8** cursor, const u8* end);
// Appends a header. Outside the Stripped stage the size field holds
// `sizeValue`; *sizePos (optional) receives its offset for MsChunkFinish.
void MsChunkWrite(u32 stage, u32 tag, u32 sizeValue, u32* sizePos, TArray<u8>* buffer);
// Patches the size field at sizePos with the bytes appended after it.
void MsChunkFinish(u32 stage, u32 sizePos, TArray<u8>* buffer);

// The next `count` bytes, or null (cursor unmoved) when fewer remain.
const u8* MsCursorTake(const u8** cursor, const u8* end, size_t count);

// Little-endian field readers over a cursor: false when the field does not
// fit. The value is left unchanged then.
bool MsCursorGet8(const u8** cursor, const u8* end, u8* value);
bool MsCursorGet16(const u8** cursor, const u8* end, u16* value);
bool MsCursorGet32(const u8** cursor, const u8* end, u32* value);
bool MsCursorGetFloat(const u8** cursor, const u8* end, float* value);

// Little-endian field writers appending to a byte array.
void MsPut8(TArray<u8>* buffer, u8 value);
void MsPut16(TArray<u8>* buffer, u16 value);
void MsPut32(TArray<u8>* buffer, u32 value);
void MsPutFloat(TArray<u8>* buffer, float value);
void MsPutBytes(TArray<u8>* buffer, const void* data, size_t bytes);
