// Material files: the chunked material data format (signature, version,
// then tagged chunks) and the helpers the reader and its tests share. The
// writer lives in tools/grmat.
//
// The data comes from outside: a chunk whose body runs past the data ends
// the chunk walk (with a log line), arrays placed by offsets are checked
// against their chunk, and bad values are refused with a log line.
#pragma once

#include "base/rtl/types.h"

constexpr u32 GRMAT_SIGNATURE = 0x54414D41;  // "AMAT"
constexpr u32 GRMAT_VERSION = 4;
constexpr u32 GRMAT_TAG_GRMT = 0x544D5247;  // "GRMT"
constexpr u32 GRMAT_TAG_GRSN = 0x4E535247;  // "GRSN"
constexpr u32 GRMAT_TAG_DX9S = 0x53395844;  // "DX9S"
constexpr u32 GRMAT_GRMT_BODY_BYTES = 24;
constexpr u32 GRMAT_GRSN_HEADER_BYTES = 24;

// The chunk (header and body) with the tag, or null.
const u8* GrMatFindChunk(const u8* data, u32 bytes, u32 tag, u32* chunkBytes);
u32 GrMatSortOrder(u32 sortCode);
u32 GrMatTranslateLayerFlags(u32 fileFlags);
s32 GrMatTranslateTexArray(s32 fileValue);
u32 IGrMaterialFileGetPendingCount();
