// Compression of archive files and of the files the file servers send.
//
// The format is LZ77 with Huffman-coded symbols in blocks. Length and
// distance codes are those of DEFLATE; the stream layout, the transmission of
// the code tables and the delta mode (matches against an older version of
// the same data) are this format's own. Stored data whose size equals the
// expanded size are not compressed at all.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

// Expands `compressedBytes` bytes into exactly `outputBytes` bytes. When both
// sizes are equal the data are stored as they are and are copied. `oldData`
// (of `oldBytes` bytes) is the older version that a delta stream refers to.
// Returns false, after logging "CmpDecompress(): corrupt data", when the data
// are malformed; the output is then partly written and must not be used.
// Never reads or writes outside the given buffers, whatever the data hold.
bool CmpDecompress(void* output, u32 outputBytes, const void* compressed, u32 compressedBytes,
                   const void* oldData, u32 oldBytes);

// CmpDecompress into *output, which is allocated only as the data expand: it
// starts at `initialBytes` (at most outputBytes) and doubles, up to
// outputBytes, whenever the decoder needs more room. A damaged stream that
// states a huge size thus costs only the memory of what it really produces.
// Same results as CmpDecompress; on success *output holds outputBytes bytes.
bool CmpDecompressGrowing(TArray<u8>* output, u32 outputBytes, u32 initialBytes,
                          const void* compressed, u32 compressedBytes, const void* oldData,
                          u32 oldBytes);

// Compresses `sourceBytes` bytes into `output`, which has room for
// `sourceBytes` bytes. With older data of a similar size (each at least half
// the other) the delta mode is used. The result is either a stream at least 4
// bytes shorter than the source, or a plain copy with *outputBytes equal to
// sourceBytes. `flags` must be 0.
void CmpCompress(void* output, u32* outputBytes, const void* source, u32 sourceBytes,
                 const void* oldData, u32 oldBytes, u32 flags);
