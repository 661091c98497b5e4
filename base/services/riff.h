// Chunk container files: a 5-byte header {"ffvk", type} followed by chunks
// {u32 id, u32 size, data}. A container is opened from a memory image (or
// created empty); chunks are read in place under read locks and written
// through write locks into growable buffers; RiffWrite serialises it back.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"

using HRiff = HHandle;

constexpr u32 RIFF_SIGNATURE = 0x6B766666;  // the bytes "ffvk"
constexpr u32 RIFF_TYPE_INVALID = 0;
constexpr u32 RIFF_TYPES = 9;  // types 1 to 8; their meaning is the file's user's
constexpr u32 RIFF_HEADER_BYTES = 5;
constexpr u32 RIFF_CHUNK_HEADER_BYTES = 8;

// Open and create flags.
constexpr u32 RIFF_OPEN_NO_COPY = 1;   // the image belongs to the caller and outlives the handle
constexpr u32 RIFF_CREATE_WRITE = 2;   // chunks may be written
constexpr u32 RIFF_CREATE_APPEND = 4;  // only new chunks may be written

// Opens a container from an image. Null, after logging, when the image is
// not a container (too short, another signature, a type above 8): images
// come from files and the network.
HRiff RiffOpen(u32 flags, u32 dataBytes, const void* data);
// An empty writable container of the given type (1 to 8).
HRiff RiffCreate(u32 type);
// The type of an image, or 0 when it is not a container.
u32 RiffGetType(u32 dataBytes, const void* data);

// The data of a chunk, read-locked; null (and 0 bytes) when the chunk is
// absent or empty.
const void* RiffLockChunk(HRiff riff, u32 id, u32* bytes);
void RiffUnlockChunk(HRiff riff, u32 id);
// Write-locks a chunk (creating it when absent) and gives its empty write
// buffer for the caller to fill; unlocking makes the buffer the chunk's data.
TArray<u8>* RiffLockChunkWrite(HRiff riff, u32 id);
void RiffUnlockChunkWrite(HRiff riff, u32 id);
// Appends the serialised container to the array.
void RiffWrite(HRiff riff, TArray<u8>* buffer);
