// How archive streams are stored: compressed, with a trailer of records
// {u16 length, u16 type, payload} at the end. Record 0x8001 (length 8)
// carries the size of the data after expansion; other types from 0x8000 up
// are unknown and make the stream unreadable, types below 0x8000 are
// optional and skipped.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

constexpr u16 TRAILER_EXPANDED_SIZE = 0x8001;
constexpr u32 TRAILER_EXPANDED_SIZE_BYTES = 8;

// Stores `bytes` of data: compressed with a trailer when that saves at least
// 8 bytes, else as they are. `uncompressed` stores them as they are.
void ExeStreamPack(const void* data, u32 bytes, bool uncompressed, TArray<u8>* stored,
                   u16* extraBytes);

// Reads a trailer of `extraBytes` bytes. False when it is malformed; else
// *expand tells whether the data are compressed and *expandedBytes their
// size after expansion.
bool ExeTrailerParse(const u8* trailer, u32 extraBytes, bool* expand, u32* expandedBytes);

// Gives the data of a stored stream: the bytes before the trailer, expanded
// when the trailer says so. False for a malformed trailer or damaged
// compressed data.
bool ExeStreamUnpack(const u8* stored, u32 bytes, u32 extraBytes, TArray<u8>* data);
