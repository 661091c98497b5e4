// The bloat step: a model's stripped file (stream 0 of its archive file id)
// is expanded into the files the loader reads: the bloated main container
// in stream 2 (chunks 4000, 4005, 4006, 4009, 4001, 4008, 4013, 4014) and
// the collision container in stream 11 (chunks 4012, 4004, 4007, 4011).
// Geosets get their vertex buffers interleaved and two reduced triangle
// lists; the skeleton's key streams are decoded and the sequences of the
// animation files the model names (chunk 3005) are merged in, which reads
// those files' already bloated stream 2. A container of type 5 also carries
// two user-interface pictures, written to streams 1 and 12.
//
// Every chunk is converted on its own: a malformed chunk is reported
// ("Model Decomp failed on '<name>' chunk <id> size <n> flags <x>" and its
// checksum), its output chunk is left out and the result is false, while
// every other chunk is still written. The same input always gives the same
// bytes. Not re-entrant (the mesh reducer keeps module state); the callers
// bloat from one thread at a time.
#pragma once

#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"

using HRiff = HHandle;

// Expands a stripped model into streams 2 and 11 of fileId in the default
// archive. Without a state slot everything is done in one call. With one,
// the first call writes streams 2 and 11; a type-5 model then keeps its
// state (the slot stays non-zero) until a second call with the same slot
// writes streams 1 and 12; the slot is 0 when the bloat is finished. True
// when every chunk converted and every stream was written; false (logged)
// when a chunk was malformed or a stream could not be opened or written (a
// full or failing disk). A container that is not a model (type other than
// 2 or 5) writes nothing and answers true.
bool ModelBloatFile(u32 fileId, u32 bytes, const u8* data, u32* stateSlot);

// Writes chunk 4003 of a type-5 stripped container to stream 1 and chunk
// 4010 to stream 12. False when chunk 4003 is absent or a stream could not
// be written.
bool IMdlDecompWriteUiImpostor(u32 fileId, HRiff source);
// The same from the stored stream 0 of fileId; false when it cannot be read.
bool IMdlDecompUnpackUiImpostor(u32 fileId);

// Converts a stripped container into the bloated main container (dest) and
// the collision container (collision). name names the model in messages
// and is the reference that merged animation file names are resolved
// against. True when every chunk converted.
bool IMdlDecompConvert(const char16_t* name, HRiff source, HRiff dest, HRiff collision);

// Chunk 3000 to chunk 4000. *classFlags gets the geometry's class flags.
bool IMdlDecompModel(const u8* chunk, u32 bytes, std::vector<u8>* dest, u32* classFlags);

// What the skeleton conversion hands back besides chunk 4001.
struct MdlSkelBloatOut {
  u32 classFlags = 0;
  u32 cylinderCount = 0;
  std::vector<u8> cylinders;    // cylinderCount x 16 bytes
  u32 mergedCount = 0;          // merged animation files, all levels
  std::vector<u8> mergedNames;  // zero-terminated UTF-16 names, one after another
};

// Chunk 3001 to chunk 4001, merging the sequences of the animation files
// listed in chunk 3005 of source. name is the model's name (a file id
// pseudo-name or a disk path). True when the chunk converted and ended
// exactly.
bool IMdlDecompAnimation(const u8* chunk, u32 bytes, std::vector<u8>* dest, const char16_t* name,
                         HRiff source, MdlSkelBloatOut* out);

// Logs a chunk that could not be converted, with the checksum of its
// bytes, and empties its output.
void IMdlDecompReportFailure(const char16_t* name, u32 chunkId, std::vector<u8>* dest,
                             u32 chunkBytes, const u8* chunk, u32 value);

// The in-place quicksort of both merge sorts. Which of several records with
// equal keys ends first is part of the result (sequence variants of merged
// files, sound order), so the partition steps are fixed: middle pivot
// swapped to the front, scans that stop on greater and smaller records, the
// larger part deferred on a stack of at most 32 ranges.
template <typename T, typename Less>
void MdlBloatQuickSort(T* records, u32 count, Less less);

#include "engine/model/mdlbloat_sort.h"
