// Decoders of the packed streams of stripped model files: a signed delta
// code of one to three bytes (u16 values), a second-order delta code of one
// to five bytes for non-decreasing u32 sequences (key times), packed unit
// vectors, run-coded texture coordinates and rotation keys stored as three
// quantised Euler angles. Every decoder reads through a cursor that it
// advances and never reads at or past the end it is given; a truncated or
// malformed code logs a parse error (severity 2) and returns false.
//
// Also the checksum the bloat step logs for a chunk it could not convert.
#pragma once

#include "base/rtl/types.h"

struct Coord3f;

bool ExpandSignedDeltaVLEToWord(const u8** cursor, const u8* end, u16* value, u16 previous);
// Writes count values at *write and advances it by count. The prediction
// starts afresh on every call.
bool ExpandUnsignedDeltaDeltaVLEToDword(u32** write, const u8** cursor, const u8* end, u32 count);

// Packed vector: q0 in the low 16 bits, q1 in the high 16 bits.
void IMdlDecompUnpackNormals(u32 count, const u32* packed, float* out3);

// Run tables of the u and v integer parts. Entries continue across texture
// sets; a run of length 0 never ends.
struct MdlTexRuns {
  u32 uRunCount;
  u32 vRunCount;
  const u16* uLengths;
  const u16* vLengths;
  const s16* uInts;
  const s16* vInts;
};
// fractions holds a u16 u and a u16 v per entry; out gets two f32 per entry.
// False when a run table ends before the last entry (the runs must cover
// every entry).
bool IMdlDecompUnpackTexCoords(u32 entryCount, const MdlTexRuns& runs, const u16* fractions,
                               float* out2);

// Writes r key times (u32) and then r quaternions (x, y, z, w as f32) at
// *write and advances it by 20r bytes.
bool IMdlDecompUnpackRotations(u8** write, const u8** cursor, const u8* end, u32 keyCount);

// Quaternion of three quantised Euler angles (q x 2pi / 65535 - pi each).
void IMdlDecompEulerToQuat(u16 qx, u16 qy, u16 qz, float quat[4]);

// The 32-bit checksum logged with a chunk the bloat step could not convert.
u32 IMdlDecompChecksum(const u8* data, u32 bytes);
