// The reference decoder of the differential tests (reference_decoder_test.cpp).
#pragma once

#include "base/rtl/types.h"

namespace cmptest {

// Expands like CmpDecompress into a buffer of exactly outputBytes, without
// logging; the same success or failure and, on success, the same bytes.
bool ReferenceDecompress(u8* output, u32 outputBytes, const u8* compressed, u32 compressedBytes,
                         const u8* old, u32 oldBytes);

}  // namespace cmptest
